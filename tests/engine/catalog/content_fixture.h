// Content for catalog tests: a scratch folder, a small game folder written file by file, the pack step run
// on it, and a pump that drives the engine's frames until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "tools/pack/pack.h"

namespace testing_catalog {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed when the object goes.
class ScratchDir {
public:
    ScratchDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("vok-catalog-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& p) const { return path_ / p; }

private:
    fs::path path_;
};

inline void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Packs `game` into `out` with the key in `key` (made when missing). Returns the public key.
inline std::string PackInto(const fs::path& game, const fs::path& out, const fs::path& key) {
    pack::Options o;
    o.gameDir = game;
    o.outDir = out;
    o.keyFile = key;
    return pack::Pack(o).publicKey;
}

// Steps frames (each followed by a short wait for workers or the network) until `done` or the limit.
inline bool PumpUntil(engine::Engine& engine, engine::catalog::AssetCatalog& catalog,
                      const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        engine.Step(1.f / 60.f);
        if (!done()) catalog.WaitForWork(std::chrono::milliseconds(5));
    }
    return true;
}

inline bool PumpHandle(engine::Engine& engine, engine::catalog::AssetCatalog& catalog,
                       const engine::catalog::AsyncOperationHandle& h) {
    return PumpUntil(engine, catalog, [&] { return h.IsDone(); });
}

}  // namespace testing_catalog
