// PlayerNameMenu: the name other players will see, kept under "PLAYER_NAME".
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class PlayerNameMenu : public Behaviour {
public:
    static constexpr const char* NAME_KEY = "PLAYER_NAME";
    Ref<InputField> inputName;
    int maxCharacters = 16;

    void SaveName(const std::string& value);
    void Start() override;

    BOLEIA_FIELDS(PlayerNameMenu, NAME_KEY, inputName, maxCharacters)
};

// Trims white space (ASCII and the usual Unicode spaces) at both ends.
std::string TrimWhiteSpace(std::string_view text);

}  // namespace boleia
