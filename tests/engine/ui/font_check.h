// The tests that lay out or draw text need the system's default font. A machine without it fails them
// and says what to install: a skipped test would pass over a broken set-up unnoticed.
#pragma once

#include <gtest/gtest.h>

#include "engine/ui/font.h"

namespace engine::test {

inline ::testing::AssertionResult DefaultFontInstalled() {
    if (Font::Default()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the default font (DejaVu Sans) is missing: install the package "
                                            "fonts-dejavu-core, listed in deps/debian.txt";
}

}  // namespace engine::test
