// How big a level object is: the extent of its mesh, which decides how far it is shrunk in a slot.
#pragma once

#include "engine/core/math.h"

namespace engine {
class GameObject;
}

// The size of the bounds of the shared mesh of the object's own mesh filter (zero for a filter
// without a mesh); without a mesh filter, the per-axis largest size of the shared meshes of the
// skinned mesh renderers of the object and its children, or zero when there are none.
engine::Vector3 MeasureBoundSize(const engine::GameObject& go);

// The skinned half of the measurement: the per-axis largest shared mesh bounds size of the skinned
// mesh renderers of `go` and its children (active ones), in their bind pose; zero when there are none.
engine::Vector3 SkinnedBoundSize(const engine::GameObject& go);
