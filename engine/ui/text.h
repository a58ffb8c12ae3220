// Text: a user-interface text element. Rendering comes from the UI renderer; this holds what to show.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Text : public Component {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }

    int fontSize = 32;
    Vector4 color{1, 1, 1, 1};

private:
    std::string text_;
};

}  // namespace engine
