// LogConsole: the in-game log console (Dear ImGui) over the game and its user interface. It shows the
// engine log's recent lines in level colours, scrolls (following new lines while at the bottom),
// filters by level and text, and folds down to a small button. It draws only while its object is
// active and it is enabled, so switching the object on or off shows or hides it.
#pragma once

#include <array>

#include "engine/console/log_view.h"
#include "engine/core/behaviour.h"

namespace engine {

class LogConsole final : public Behaviour {
public:
    LogConsole();
    ~LogConsole() override;

    // Open: the log window; folded: a small button in the top-right corner. The back-quote key
    // toggles too.
    bool isOpen() const { return open_; }
    void SetOpen(bool open) { open_ = open; }
    void Toggle() { open_ = !open_; }

    LogFilter& filter() { return filter_; }
    const LogView& view() const { return view_; }
    // Whether the console drew in the latest frame (it is active and a renderer exists).
    bool drewLastFrame() const { return drew_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    void Draw();
    void DrawWindow();

    LogView view_;
    LogFilter filter_;
    std::array<char, 128> textBuffer_{};
    bool open_ = true;
    bool drew_ = false;
    bool followTail_ = true;
    int panel_ = 0;
    int eventListener_ = 0;
};

}  // namespace engine
