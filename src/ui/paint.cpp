#include "ui/paint.h"

namespace ui {

namespace {

void DrawRing(Canvas& canvas, const Rect& r, Rgb topLeft, Rgb bottomRight) {
  canvas.FillRect(Rect{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
  canvas.FillRect(Rect{r.left, r.top + 1, r.left + 1, r.bottom - 1}, topLeft);
  canvas.FillRect(Rect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
  canvas.FillRect(Rect{r.left, r.bottom - 1, r.right - 1, r.bottom}, bottomRight);
}

}  // namespace

void DrawFrame3D(Canvas& canvas, Rect& rect, Rgb topLeft, Rgb bottomRight, int width) {
  for (; width > 0; --width) {
    if (rect.right - rect.left > 0 && rect.bottom - rect.top > 0) {
      DrawRing(canvas, rect, topLeft, bottomRight);
    }
    rect = Rect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  }
}

void DrawClientEdge(Canvas& canvas, Rect& rect, Backend& backend) {
  DrawFrame3D(canvas, rect, backend.GetSystemColor(SystemColor::BtnShadow),
              backend.GetSystemColor(SystemColor::BtnHighlight), 1);
  DrawFrame3D(canvas, rect, backend.GetSystemColor(SystemColor::DkShadow3D),
              backend.GetSystemColor(SystemColor::Light3D), 1);
}

}  // namespace ui
