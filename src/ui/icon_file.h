// Icon files (.ico), as the program's icon is kept: one file, drawn by
// src/app/win32/make-icon.sh, that Windows takes as a resource and other
// systems get the pixels of.
#pragma once

#include <string>
#include <vector>

#include "ui/backend.h"

namespace ui {

// The images of an icon file, in the file's order. Images stored as 32-bit
// bitmaps with an alpha channel (what make-icon.sh writes) are read; others
// (PNG-compressed, palette or 24-bit images) are left out, as is any image
// that does not lie whole inside the file. Not an icon file: no images.
std::vector<IconImage> ReadIconFile(const std::string& bytes);

}  // namespace ui
