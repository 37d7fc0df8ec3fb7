// GameCulture: which number format the game uses. Brazilian Portuguese is the game's language,
// so a system without a usable locale ("C", "POSIX", none, or one we do not know) gets pt-BR
// ("R$ 20.000") rather than the invariant "R$ 20,000".
#pragma once

#include <string_view>

#include "platform/format/culture.h"

namespace boleia {

inline constexpr std::string_view kGameCultureName = "pt-BR";

// `option` (--culture) wins, then `setting` (the "culture" setting), then the system's locale
// (LC_ALL, LC_NUMERIC, LANG). A requested name that is not known, or known only by its
// language, is warned about naming what is used instead; what is chosen, and why, is logged.
Culture ChooseGameCulture(std::string_view option, std::string_view setting);

}  // namespace boleia
