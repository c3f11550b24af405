// Three-dimensional frames, drawn once for every backend against ui::Canvas.
#pragma once

#include "ui/backend.h"

namespace ui {

// Draws `width` one-pixel rings inside `rect`, each with `topLeft` on its top
// and left sides and `bottomRight` on its right and bottom sides (the ring's
// top-right and bottom-left corner pixels take `bottomRight`), and shrinks
// `rect` by `width` on every side.
void DrawFrame3D(Canvas& canvas, Rect& rect, Rgb topLeft, Rgb bottomRight, int width);

// The sunken client edge of a window (2 px): outer ring shadow/highlight,
// inner ring dark shadow/light. Shrinks `rect` by 2.
void DrawClientEdge(Canvas& canvas, Rect& rect, Backend& backend);

}  // namespace ui
