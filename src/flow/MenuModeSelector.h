// MenuModeSelector: the offline/online choice, the play button and the loading screen.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class MenuModeSelector : public Behaviour {
public:
    static constexpr const char* MODE_KEY = "GameMode";

    Ref<Button> btnOffline, btnOnline;  // each with its label as first child
    Ref<Button> btnJogar;
    Ref<GameObject> painelMenu, painelOnline, painelLoading;  // loading: first child is a text
    float fakeLoadingTime = 3;
    Color selectedColor{0, 1, 0, 1}, normalColor{1, 1, 1, 1};
    Color TextSelectedColor{0, 1, 0, 1}, TextNormalColor{1, 1, 1, 1};
    Ref<GameObject> network;  // the menu's network object; it does not go offline

    void SelectOffline();
    void SelectOnline();
    void OnPlay();
    void ClosePanel();
    void UpdateButtons();
    Routine FakeLoading();

    void Start() override;

    BOLEIA_FIELDS(MenuModeSelector, MODE_KEY, btnOffline, btnOnline, btnJogar, painelMenu,
                  painelOnline, painelLoading, fakeLoadingTime, selectedColor, normalColor,
                  TextSelectedColor, TextNormalColor, network)

private:
    void SetMode(const char* mode);
    GameObject* MenuNetworkObject();
    void Paint(Button* button, bool selected);
    RoutineHandle loading_;
};

}  // namespace boleia
