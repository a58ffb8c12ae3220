// vok-devserver: the local game server. Prints "listening on HOST:PORT" once it accepts connections.
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/devserver/dev_server.h"

namespace {

// Written by the signal handlers and read by main's wait loop. The language lets a handler write a
// volatile std::sig_atomic_t, which it doesn't promise for a plain bool.
volatile std::sig_atomic_t gStop = 0;

// Hands rc back so that a caller can print and leave in one statement. Help that was asked for (0)
// goes to standard output; after a bad command line the text goes to standard error.
int Usage(int rc) {
    (rc == 0 ? std::cout : std::cerr)
        << "usage: vok-devserver [--port N] [--data DIR] [--content DIR] [--content-prefix /content]\n"
           "                     [--fault FAULT]... [--quiet]\n"
           "  --port N        port on 127.0.0.1 (0, the default, picks a free one)\n"
           "  --data DIR      the server's data (default: the repository's game/server)\n"
           "  --content DIR   serve DIR's files under the content prefix; ranges are honoured (206)\n"
           "  --content-prefix P  where the content is served (default /content)\n"
           "  --fault FAULT    queue a fault from the start, as the admin routes do; may be repeated\n"
           "  --quiet         do not print a line per request\n"
           "\n"
           "A fault FAULT is NAME or NAME?key=value&key=value. A fault meets the next request (the next one\n"
           "to `path`, when given); count=N queues it N times. Names:\n"
           "  fail      answer `status` (default 500) with a JSON error body\n"
           "  drop      close the connection without answering\n"
           "  garbage   answer bytes that are not HTTP, then close\n"
           "  truncate  a 200 head promising more body than follows, then close\n"
           "  delay     wait `ms` milliseconds, then answer as usual\n"
           "  endless   a 200 head, then body bytes without end and without a length\n"
           "  oversize  a 200 answer of `bytes` bytes (chunked=1: without a length)\n"
           "  stale     answer as usual; the next request on that kept-alive connection is read and\n"
           "            the connection closed without an answer\n"
           "  notjson   a 200 HTML page instead of the answer, as a captive portal sends\n"
           "  norange   ignore a Range header: the whole body, status 200\n"
           "  cut       answer as usual, but close after `bytes` bytes of the body\n"
           "Settings: count=N, status=N, ms=N, bytes=N, chunked=0|1, path=/route.\n"
           "\n"
           "Admin routes (GET or POST, never faulted):\n"
           "  /__admin/NAME?settings  queue a fault, as --fault NAME?settings\n"
           "  /__admin/reset          drop queued faults, the request log, the last sign and the progress\n"
           "  /__admin/progress       the progress saved through /game/progress, by user, as JSON\n"
           "  /__admin/log            the request log as JSON (the access key's value hidden)\n"
           "  /__admin/stats          {\"requests\":N,\"connections\":M} since the start\n";
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    devserver::Options o;
    // The build must define VOK_DEVSERVER_DATA; --data replaces it.
    o.dataDir = VOK_DEVSERVER_DATA;
    // The reverse of the default in Options: the program echoes unless --quiet is given.
    o.echo = true;
    // Held until there is a server to queue them in. Since they are parsed with the other
    // arguments, a bad --fault ends the program before a port is bound.
    std::vector<devserver::FaultSpec> faults;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Takes the option's value and moves i onto it, so that the loop's ++i steps past: with
        // "--port" at 1 and "8080" at 2, i becomes 2 and the next option is read at 3. The next
        // argument is taken even if it begins with "--". When there is none, the program exits
        // with 2, before a server exists.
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
            // end is left at the first character strtol couldn't use, so "80x" is refused. A
            // number too large for long comes back clamped and fails the range test.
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
        } else if (a == "--fault") {
            std::string text = value();
            std::string error;
            auto f = devserver::ParseFault(text, &error);
            if (!f) {
                std::cerr << "vok-devserver: bad --fault " << text << ": " << error << "\n";
                return 2;
            }
            faults.push_back(*f);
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
        // Queued before the "listening" line is printed, so a client that waits for that line
        // finds the faults in place, in command-line order.
        for (auto& f : faults) server.Inject(f.fault, f.count);
        // The port is the one Start returned, so with --port 0 a script learns the chosen port
        // here. endl flushes; in a pipe the line could otherwise sit in the buffer while main
        // waits.
        std::cout << "listening on " << o.host << ":" << port << std::endl;
        // The handlers only set the flag. pause returns once a handler has run, and Stop is then
        // called from main, outside the handler, where ordinary code is allowed.
        std::signal(SIGINT, [](int) { gStop = 1; });
        std::signal(SIGTERM, [](int) { gStop = 1; });
        while (!gStop) pause();
        server.Stop();
    } catch (const std::exception& e) {
        std::cerr << "vok-devserver: " << e.what() << "\n";
        // 1 stands for a server that failed, 2 for a bad command line.
        return 1;
    }
    return 0;
}
