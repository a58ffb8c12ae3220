// vok-devserver: the local game server. Prints "listening on HOST:PORT" once it accepts connections.
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/devserver/dev_server.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

int Usage(int rc) {
    (rc == 0 ? std::cout : std::cerr)
        << "usage: vok-devserver [--port N] [--data DIR] [--content DIR] [--content-prefix /content] "
           "[--quiet]\n"
           "  --port N     port on 127.0.0.1 (0, the default, picks a free one)\n"
           "  --data DIR   the server's data (default: the repository's game/server)\n"
           "  --content DIR  serve DIR's files under the content prefix\n"
           "  --quiet      do not print a line per request\n";
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    devserver::Options o;
    o.dataDir = VOK_DEVSERVER_DATA;
    o.echo = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "vok-devserver: " << a << " needs a value\n";
                std::exit(Usage(2));
            }
            return argv[++i];
        };
        if (a == "--port") {
            std::string v = value();
            char* end = nullptr;
            long p = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || p < 0 || p > 65535) {
                std::cerr << "vok-devserver: bad port " << v << "\n";
                return 2;
            }
            o.port = static_cast<int>(p);
        } else if (a == "--data") {
            o.dataDir = value();
        } else if (a == "--content") {
            o.contentDir = value();
        } else if (a == "--content-prefix") {
            o.contentPrefix = value();
        } else if (a == "--quiet") {
            o.echo = false;
        } else if (a == "--help" || a == "-h") {
            return Usage(0);
        } else {
            std::cerr << "vok-devserver: unknown argument " << a << "\n";
            return Usage(2);
        }
    }
    try {
        devserver::DevServer server(o);
        int port = server.Start();
        std::cout << "listening on " << o.host << ":" << port << std::endl;
        std::signal(SIGINT, [](int) { gStop = 1; });
        std::signal(SIGTERM, [](int) { gStop = 1; });
        while (!gStop) pause();
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "vok-devserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
