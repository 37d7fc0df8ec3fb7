// Boot scene (build position 0): the process-wide ads objects, then the hand-over to the menu.
#include "ads/AdManager.h"
#include "ads/CallInterOnStart.h"
#include "content/scenes/Scenes.h"
#include "flow/SceneButtons.h"
#include "platform/services/services_lifetime.h"

namespace boleia {

void BuildBootScene(World& world) {
    world.CreateObject("Services")->AddComponent<services::ServicesLifetime>();
    // Both outlive every scene so that any scene can show ads; the start-up interstitial
    // shows once per run (and per interval) however often the boot scene loads.
    if (!world.FindObjectOfType<AdManager>(true)) {
        GameObject* ads = world.CreateObject("AdManager");
        ads->AddComponent<AdManager>();
        world.DontDestroyOnLoad(ads);
    }
    GameObject* inter = world.CreateObject("CallInterOnStart");
    inter->AddComponent<CallInterOnStart>();  // a second copy destroys itself
    world.DontDestroyOnLoad(inter);
    world.CreateObject("Boot")->AddComponent<BootLoader>();
}

}  // namespace boleia
