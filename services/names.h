// Rules for names that players give and others see (room names, data keys).
#pragma once

#include <string>
#include <string_view>

namespace boleia::services {

// What is wrong with text as a name, or "" when nothing is: a name is valid UTF-8 with
// no control character (NUL, the rest of C0, DEL, C1), no line or paragraph separator
// and no bidirectional-formatting character (marks, embeddings, overrides, isolates),
// which would let a name reorder or hide the text around it on other players' screens.
std::string NameFault(std::string_view text);

}  // namespace boleia::services
