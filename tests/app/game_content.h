// The demo game's content packed as scripts/run.sh packs it, into a folder for the dev server to serve,
// and the settings that read it from that server as a desktop run does.
#pragma once

#include <filesystem>
#include <string>

#include "app/content_catalog.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/devserver/test_server.h"
#include "tools/pack/pack.h"

namespace testing_game {

class GameContent {
public:
    // Under <served>/<env>/<version>/ as the content server lays it out: the simulated host's "test"
    // and "1.0".
    GameContent() {
        pack::Options o;
        o.gameDir = testing_devserver::SourceDir() / "game";
        o.outDir = served() / "test" / "1_0";
        o.keyFile = dir_ / "key";
        publicKey_ = pack::Pack(o).publicKey;
    }

    // The folder a dev server serves as its content (devserver::Options::contentDir).
    std::filesystem::path served() const { return dir_ / "served"; }

    // The content at the dev server whose address is `server` ("http://127.0.0.1:PORT"), with an empty
    // cache of its own.
    ContentSettings At(const std::string& server) const {
        ContentSettings c;
        c.base = server + "/content/";
        c.remoteLoadPath = "{RemoteContent.AddressableURL.URL}";
        c.publicKey = publicKey_;
        c.cacheDir = dir_ / "cache";
        return c;
    }

private:
    testing_support::TempDir dir_{"game-content"};
    std::string publicKey_;
};

}  // namespace testing_game
