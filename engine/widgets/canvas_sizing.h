// Sets a canvas's extent and pixel buffer to one size, from any size to any
// size (the buffer's own scaling cannot grow an empty buffer).  The pixels
// are kept only as far as scaling keeps them: callers redraw afterwards.
#pragma once

#include <cstdint>

class CCanvasObject;
class CGameObject;

// `owner` reaches the object module's text renderer for a remade buffer.
void SizeCanvas(CGameObject* owner, CCanvasObject* canvas, int32_t width, int32_t height);
