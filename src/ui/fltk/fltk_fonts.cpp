#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "ui/fltk/fltk_backend.h"

namespace ui::fltk {

namespace {

// The families the layouts name, and what stands in for them here. Liberation
// Sans has Arial's metrics, so text measures as the layouts were designed.
std::string FamilyFor(const std::string& name) {
  if (name == "Arial" || name == "MS Sans Serif") return "Liberation Sans";
  return name;  // left to fontconfig's matching
}

// GDI's size for a LOGFONT height of 0.
constexpr int kDefaultEmPixels = 12;

int CellHeightAt(Fl_Font face, int size) {
  fl_font(face, size);
  return CurrentTextHeight();
}

// LOGFONT: a negative height is the em size in pixels; a positive one the cell
// (ascent + descent): the largest em size whose cell fits it.
int EmPixels(Fl_Font face, int height) {
  if (height < 0) return -height;
  if (height == 0) return kDefaultEmPixels;
  int size = height;
  while (size > 1 && CellHeightAt(face, size) > height) --size;
  return size;
}

}  // namespace

int CurrentTextHeight() { return fl_height(); }

Fl_Font FontTable::FaceFor(const std::string& name, bool bold) {
  auto key = std::make_pair(name, bold);
  auto found = faces_.find(key);
  if (found != faces_.end()) return found->second;
  // Xft face names start with a style letter: ' ' regular, 'B' bold.
  faceNames_.push_back((bold ? "B" : " ") + FamilyFor(name));
  Fl_Font face = nextFace_++;
  Fl::set_font(face, faceNames_.back().c_str());
  faces_.emplace(key, face);
  return face;
}

FltkFont FontTable::Resolve(const FontSpec& font) {
  Fl_Font face = FaceFor(font.name, font.bold);
  return {face, EmPixels(face, font.height)};
}

void FontTable::Select(const FontSpec& font) {
  FltkFont resolved = Resolve(font);
  fl_font(resolved.face, resolved.size);
}

}  // namespace ui::fltk
