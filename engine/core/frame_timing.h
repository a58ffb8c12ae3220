// Where the time of a frame goes. A few places whose cost is worth telling apart mark themselves (the
// scripts' calls, the physics simulation steps, the rendering); everything else the frame does counts as
// the shell's own work. A mark is two reads of the steady clock, cheap enough to stay on in every run.
// The frame's owner (Engine::Step) opens and closes each frame; main thread only.
#pragma once

#include <array>
#include <cstddef>

namespace engine::frame_timing {

enum class Part { Scripts, Shell, Physics, Rendering };
inline constexpr std::size_t kParts = 4;
// "scripts", "shell", "physics", "rendering".
const char* PartName(Part part);

// Milliseconds of one frame by part; the parts add up to the whole frame.
struct Split {
    std::array<double, kParts> ms{};
    double operator[](Part part) const { return ms[static_cast<std::size_t>(part)]; }
    double Total() const;
};

// Starts counting a frame: from here the time goes to the shell unless a Scope says otherwise.
void BeginFrame();
// Ends the frame and makes its split the last one.
void EndFrame();
// The split of the last frame that ended; all zero before the first.
const Split& LastFrame();

// While it lives, the frame's time goes to `part`; the part it was opened inside resumes after it. So a
// script called from inside the physics step counts as scripts, and the physics only for the rest.
// Outside a frame it counts nothing.
class Scope {
public:
    explicit Scope(Part part);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Part outer_;
};

}  // namespace engine::frame_timing
