// A short example of use for the reference, per published path. The examples run in the tests against a
// small scene: an object "Player" with a Rigidbody, a BoxCollider and a child "Weapon"; a camera
// "Main Camera" tagged "MainCamera"; a canvas "Canvas" with "Play" (Image and Button), "Score" (Text),
// "Bar" (a filled Image) and "Preview" (RawImage); and a global `prefab`, a loaded prefab.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace apidump {

// The example for `path` ("engine.GameObject"), or null.
const char* ExampleOf(const std::string& path);
// Every example with its path.
const std::vector<std::pair<std::string, const char*>>& Examples();

}  // namespace apidump
