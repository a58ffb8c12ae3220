// A named text, the form of the canned responses. Stands in for the asset catalog's text asset until the
// catalog lands; it holds just what the canned-response store reads.
#pragma once

#include <string>

struct TextAsset {
    std::string name;
    std::string text;
};
