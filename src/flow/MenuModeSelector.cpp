// MenuModeSelector: stores "GameMode", paints the mode buttons, and plays the chosen mode.
#include "flow/MenuModeSelector.h"

#include "core/GameNames.h"
#include "core/Prefs.h"

namespace boleia {

// Keeps the chosen mode in the preferences rather than in a field: SetMode writes it, and both the
// button colours and OnPlay read it back. Playing offline runs a timed loading screen and then
// loads the offline world, removing the network object on the way. Playing online just swaps the
// menu panel for the online one, and ClosePanel swaps them back.
void MenuModeSelector::Start() {
    if (GameObject* online = painelOnline.get()) online->SetActive(false);
    UpdateButtons();
    if (Button* play = btnJogar.get()) play->onClick.Subscribe(this, [this] { OnPlay(); });
}

// This visit's network object, or the one kept from the first visit when this copy removed
// itself.
GameObject* MenuModeSelector::MenuNetworkObject() {
    if (GameObject* net = network.get()) return net;
    return world().FindWithTag(names::kMultiplayerObj);
}

void MenuModeSelector::SetMode(const char* mode) {
    // Must be stored before UpdateButtons, which reads the mode from the preferences again.
    Prefs().SetString(MODE_KEY, mode);
    Prefs().Save();
    UpdateButtons();
}

void MenuModeSelector::SelectOffline() {
    SetMode("OFF");
}
void MenuModeSelector::SelectOnline() {
    SetMode("ON");
}

void MenuModeSelector::Paint(Button* button, bool selected) {
    if (!button) return;
    Graphic* background = button->targetGraphic.get();
    // Falls back to the button's own Image when no target graphic is set.
    if (!background) background = button->GetComponent<Image>();
    if (background) background->color = selected ? selectedColor : normalColor;
    Transform& t = button->transform();
    if (t.childCount() > 0)
        if (auto* label = t.GetChild(0)->gameObject().GetComponent<Text>())
            label->color = selected ? TextSelectedColor : TextNormalColor;
}

void MenuModeSelector::UpdateButtons() {
    // A player who has never chosen gets "OFF", the same default OnPlay uses, so the highlighted
    // button matches what play will do.
    std::string mode = Prefs().GetString(MODE_KEY, "OFF");
    Paint(btnOffline.get(), mode == "OFF");
    Paint(btnOnline.get(), mode == "ON");
}

void MenuModeSelector::OnPlay() {
    if (Prefs().GetString(MODE_KEY, "OFF") == "OFF") {
        // A second press while loading would queue a second load of the world.
        if (world().IsRoutineRunning(loading_)) return;
        // The handle is kept so that the check above can tell a load is already under way.
        loading_ = StartRoutine(FakeLoading());
        if (GameObject* net = MenuNetworkObject()) Destroy(net);
        return;
    }
    if (GameObject* online = painelOnline.get()) online->SetActive(true);
    if (GameObject* menu = painelMenu.get()) menu->SetActive(false);
}

void MenuModeSelector::ClosePanel() {
    if (GameObject* online = painelOnline.get()) online->SetActive(false);
    if (GameObject* menu = painelMenu.get()) menu->SetActive(true);
}

Routine MenuModeSelector::FakeLoading() {
    if (GameObject* loading = painelLoading.get()) {
        loading->SetActive(true);
        if (loading->transform().childCount() > 0)
            if (auto* label = loading->transform().GetChild(0)->gameObject().GetComponent<Text>())
                label->text = "Carregando...";
    }
    if (GameObject* menu = painelMenu.get()) menu->SetActive(false);
    float timer = 0;
    // The wait ends on the first frame that reaches the limit: with a limit of 3 and frames of 0.5
    // s, that is the sixth. A limit of zero or less skips the wait.
    while (timer < fakeLoadingTime) {
        co_await NextFrame{};
        timer += time().deltaTime;
    }
    // Looked up again after the wait, so a network object that is present by now doesn't go along
    // into the offline world.
    if (GameObject* net = MenuNetworkObject()) Destroy(net);
    world().LoadScene(names::kOfflineScene);
}

}  // namespace boleia
