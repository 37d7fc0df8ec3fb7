// CounterBoard: a counter's number on a board.
#include "road/CounterBoard.h"

#include <charconv>

namespace boleia {

// Compares the text with the last one handled and picks a mesh only on a change; text that gives
// no number, or a negative one, keeps the old mesh.
void CounterBoard::Update() {
    const Text* t = text.get();
    if (!t || t->text == shown_) return;
    shown_ = t->text;
    int n = 0;
    auto [end, ec] = std::from_chars(shown_.data(), shown_.data() + shown_.size(), n);
    if (ec != std::errc() || n < 0 || numberMeshes.empty()) return;
    if (MeshFilter* f = numberPart.get())
        f->mesh = numberMeshes[std::min(size_t(n), numberMeshes.size() - 1)];
}

}  // namespace boleia
