// MenuManager: tab switching, quitting and the outside link.
#include "flow/MenuManager.h"

#include "platform/core/application.h"

namespace boleia {

// Switches tabs in one pass over the pages, showing the one at menuIndex and hiding the rest. An
// index outside the list therefore hides them all and paints each tab inactive.
void MenuManager::OpenMenu(int menuIndex) {
    for (size_t i = 0; i < menus.size(); ++i) {
        bool active = int(i) == menuIndex;
        if (GameObject* page = menus[i].get()) page->SetActive(active);
        // The colour lists may be shorter than menus; a page without a matching entry is still
        // switched.
        if (i < buttons.size())
            if (Image* b = buttons[i].get()) b->color = active ? activeColor : inactiveColor;
        if (i < icons.size())
            if (Image* icon = icons[i].get()) icon->color = active ? activeColor1 : inactiveColor1;
        if (i < text.size())
            if (Text* label = text[i].get()) label->color = active ? activeColor2 : inactiveColor2;
    }
}

void MenuManager::Sair() {
    Application::Quit();
}

void MenuManager::OpenLink(const std::string& uri) {
    Application::OpenURL(uri);
}

}  // namespace boleia
