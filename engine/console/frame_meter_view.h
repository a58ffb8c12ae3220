// The frame meter's place on screen: a canvas of its own above every other user interface, with
// one text in the top-left corner that the frame meter writes its reading into.
#pragma once

#include <string>

namespace engine {

class Scene;
class Text;

// Creates the canvas object (named `name`, in `scene` or the active scene) and returns its text.
Text* CreateFrameMeterView(Scene* scene = nullptr, const std::string& name = "FPSCanvas");

}  // namespace engine
