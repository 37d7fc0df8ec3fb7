// MenuManager: the menu's tabs — one page shown, its tab coloured active.
#pragma once

#include <vector>

#include "platform/ui/ui.h"

namespace boleia {

class MenuManager : public Behaviour {
public:
    std::vector<Ref<GameObject>> menus;  // tab pages
    std::vector<Ref<Image>> buttons;     // tab button backgrounds
    std::vector<Ref<Image>> icons;
    std::vector<Ref<Text>> text;  // tab labels
    int startMenuIndex = 0;
    Color activeColor{0.16f, 0.42f, 0.78f, 1}, inactiveColor{0.14f, 0.16f, 0.2f, 1};
    Color activeColor1{1, 1, 1, 1}, inactiveColor1{0.6f, 0.63f, 0.68f, 1};
    Color activeColor2{1, 1, 1, 1}, inactiveColor2{0.6f, 0.63f, 0.68f, 1};

    void OpenMenu(int menuIndex);
    void Sair();
    void OpenLink(const std::string& uri);

    void Awake() override { OpenMenu(startMenuIndex); }

    BOLEIA_FIELDS(MenuManager, menus, buttons, icons, text, startMenuIndex, activeColor,
                  inactiveColor, activeColor1, inactiveColor1, activeColor2, inactiveColor2)
};

}  // namespace boleia
