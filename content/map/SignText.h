// SignText: the lines of a road sign as flat 3D letters — each glyph's pixels merged into
// rectangles — so that signs read the same with or without a GPU texture.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/mesh.h"

namespace boleia::content {

// The lines centred in a box of `boxM` (width, height) on the XY plane around the origin,
// facing +Z: read by someone in front (at +Z) looking back, so the text runs towards -X.
// Empty mesh when there is no text or no font.
std::shared_ptr<Mesh> BuildSignTextMesh(const std::vector<std::string>& lines, Vector2 boxM);

}  // namespace boleia::content
