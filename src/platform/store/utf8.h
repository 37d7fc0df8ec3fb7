// Private to src/platform/store: UTF-8 checking for texts that go into JSON files.
#pragma once

#include <string>
#include <string_view>

namespace boleia::store_detail {

// `text` with every byte that is not part of a well-formed UTF-8 sequence (overlong forms,
// surrogates and values above U+10FFFF included) replaced by U+FFFD; *changed tells whether
// anything was replaced.
std::string ValidUtf8(std::string_view text, bool* changed);

}  // namespace boleia::store_detail
