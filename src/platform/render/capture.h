// Screen capture: reads the frame being drawn (the back buffer, before Present) into an image
// or a PNG file.
#pragma once

#include <filesystem>
#include <string>

#include "platform/render/image.h"

namespace boleia::render {

// Reads width x height pixels from the bottom-left of the bound framebuffer (the window's back
// buffer unless an off-screen target is bound), rows flipped to top-down, alpha set opaque.
bool ReadScreen(int width, int height, Image* out, std::string* error);

// ReadScreen, then the PNG written atomically to `file` (the folder must exist).
bool CaptureScreenPNG(const std::filesystem::path& file, int width, int height, std::string* error);

}  // namespace boleia::render
