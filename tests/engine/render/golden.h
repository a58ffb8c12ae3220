// Compares a rendered frame with a reference PNG under tests/<module>/golden/. Setting
// VOK_UPDATE_GOLDEN=1 rewrites the reference instead (check the new picture before committing it).
// Software rasterisers differ in the last bits of edges and lighting, hence the tolerance.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/image_io.h"

namespace engine::test {

// The source tree comes from the environment CTest sets, or from the build (VOK_TEST_SOURCE_DIR) when
// the binary runs on its own.
inline std::filesystem::path GoldenPath(const std::string& module, const std::string& name) {
    const char* root = std::getenv("VOK_SOURCE_DIR");
#ifdef VOK_TEST_SOURCE_DIR
    if (!root || !*root) root = VOK_TEST_SOURCE_DIR;
#endif
    return std::filesystem::path(root ? root : ".") / "tests" / module / "golden" / (name + ".png");
}

// `threshold`: a channel may differ by this much; `maxFraction`: share of pixels allowed beyond it.
inline ::testing::AssertionResult MatchesGolden(const PixelImage& frame, const std::string& module,
                                                const std::string& name, int threshold = 12,
                                                double maxFraction = 0.01) {
    const auto path = GoldenPath(module, name);
    const char* update = std::getenv("VOK_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        WritePng(path, frame);
        return ::testing::AssertionSuccess() << "rewrote " << path;
    }
    if (!std::filesystem::exists(path))
        return ::testing::AssertionFailure() << "no reference " << path << " (run with VOK_UPDATE_GOLDEN=1)";
    const PixelImage ref = ReadPng(path);
    const auto d = CompareImages(frame, ref, threshold);
    // Leave the rejected frame in the temp folder for a look.
    auto dump = [&] {
        const auto out = std::filesystem::temp_directory_path() / ("vok-" + name + "-actual.png");
        WritePng(out, frame);
        return out;
    };
    if (!d.sameSize)
        return ::testing::AssertionFailure()
               << name << ": size " << frame.width << "x" << frame.height << " vs reference " << ref.width
               << "x" << ref.height << "; frame written to " << dump();
    if (d.fractionOver > maxFraction)
        return ::testing::AssertionFailure()
               << name << ": " << d.fractionOver * 100 << "% of pixels differ by more than " << threshold
               << " (max " << d.maxChannelDelta << ", mean " << d.meanChannelDelta << "); frame written to "
               << dump();
    return ::testing::AssertionSuccess();
}

}  // namespace engine::test
