// Content for catalog tests: a small game folder written file by file, the pack step run
// on it, and a pump that drives the engine's frames until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/catalog/catalog.h"
#include "engine/core/engine.h"
#include "tests/support/pump.h"
#include "tests/support/temp_dir.h"
#include "tools/pack/pack.h"

namespace testing_catalog {

namespace fs = std::filesystem;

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

// Frames of 1/60 s, each followed by a short wait for the catalog's workers or the network, until
// `done` holds or the limit passes.
inline bool PumpFrames(engine::Engine& engine, engine::catalog::AssetCatalog& catalog,
                       const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    return testing_support::PumpUntil(
        done, limit, [&] { engine.Step(1.f / 60.f); },
        [&] { catalog.WaitForWork(std::chrono::milliseconds(5)); });
}

inline bool PumpHandle(engine::Engine& engine, engine::catalog::AssetCatalog& catalog,
                       const engine::catalog::AsyncOperationHandle& h) {
    return PumpFrames(engine, catalog, [&] { return h.IsDone(); });
}

}  // namespace testing_catalog
