// The generated GL 3.3 core loader. Only the render module's own sources include this header:
// nothing above engine/render sees GL.
#pragma once

#include <glad/gl.h>
