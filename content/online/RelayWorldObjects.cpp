// NimbusRelay and its loading screen (tagged "LoadingScreen": the client's handlers hide it).
#include "content/online/RelayWorldObjects.h"

#include "content/kit/UiKit.h"
#include "core/GameNames.h"
#include "online/NimbusRelay.h"

namespace boleia {

void AddRelayWorldObjects(World& world) {
    GameObject* canvas = CreateCanvas(world, "RelayCanvas", 50);  // over the driving HUD
    GameObject* loading =
        CreatePanel(&canvas->transform(), "RelayLoading", palette::kBackground, 0);
    Rect(*loading)->SetStretch();
    loading->tag = std::string(names::kLoadingScreen);
    Text* text = CreateText(&loading->transform(), "Texto", "Conectando à sala...", 44);
    text->bold = true;
    loading->SetActive(false);

    GameObject* relay = world.CreateObject("NimbusRelay");
    relay->AddComponent<NimbusRelay>()->loadingScreen = loading;
}

}  // namespace boleia
