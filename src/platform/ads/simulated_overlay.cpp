// The simulated provider's full-screen ad: a canvas above everything with a countdown and a
// close button, standing in for a phone SDK's ad activity.
#include <algorithm>
#include <cmath>

#include "platform/ads/ads_internal.h"
#include "platform/ui/ui.h"

namespace boleia::ads::detail {
namespace {

constexpr int kOverlaySortingOrder = 32767;  // above every game canvas, loading screen included

class SimulatedAdOverlay : public Behaviour {
public:
    std::shared_ptr<AdState> state;
    std::function<void(const AdReward&)> reward;
    float remainingSeconds = 5;
    bool finished = false;  // the countdown reached 0
    bool earned = false;    // a rewarded ad paid out
    bool closing = false;
    Ref<Text> countdown;

    void Update() override {
        if (closing) return;
        if (state->destroyed) {  // the game dropped the ad while it was up: leave quietly
            closing = true;
            Destroy(&gameObject());
            return;
        }
        remainingSeconds = std::max(0.f, remainingSeconds - time().unscaledDeltaTime);
        if (remainingSeconds <= 0 && !finished) {
            finished = true;
            if (state->kind == AdKind::Rewarded) {
                earned = true;
                if (reward) reward(AdReward{"Recompensa", 1});
            }
        }
        ShowCountdown();
    }

    void ShowCountdown() {
        Text* text = countdown.get();
        if (!text) return;
        bool rewarded = state->kind == AdKind::Rewarded;
        if (finished) {
            text->text = rewarded ? "Recompensa garantida" : "Anúncio terminado";
            return;
        }
        int seconds = int(std::ceil(remainingSeconds));
        text->text =
            (rewarded ? "Recompensa em " : "Anúncio termina em ") + std::to_string(seconds) + " s";
    }

    void Close() {
        if (closing) return;
        closing = true;
        Destroy(&gameObject());
        if (!state->destroyed) state->RaiseClosedLater();
    }

    void OnDestroy() override {
        // Taken down some other way (the world ends): the ad still counts as closed.
        if (!closing) {
            closing = true;
            if (!state->destroyed) state->RaiseClosedLater();
        }
    }

    BOLEIA_FIELDS(SimulatedAdOverlay, remainingSeconds, finished, earned, closing)
};

}  // namespace

void ShowSimulatedOverlay(const std::shared_ptr<AdState>& state,
                          std::function<void(const AdReward&)> reward) {
    World& world = *state->scheduler->world();
    bool rewarded = state->kind == AdKind::Rewarded;

    GameObject* canvas = CreateCanvas(world, "AnuncioSimulado", kOverlaySortingOrder);
    // Never smaller than its 1280x720 reference, whatever the window's shape.
    canvas->GetComponent<Canvas>()->scaleMode = CanvasScaleMode::Expand;
    world.DontDestroyOnLoad(canvas);
    Transform* root = &canvas->transform();
    // The backdrop is opaque and a raycast target over the whole screen: an ad hides the game
    // entirely and no touch reaches the game's UI.
    CreatePanel(root, "Fundo", {0.02f, 0.02f, 0.04f, 1}, 0);
    // The advert itself: a bright card, as an ad network's creative would fill the screen.
    GameObject* creative = CreatePanel(root, "Peca", {0.12f, 0.36f, 0.72f, 1}, 28);
    Rect(*creative)->SetAnchored({0.5f, 0.45f}, {0, 0}, {1100, 520});
    GameObject* band = CreatePanel(&creative->transform(), "Faixa", {0.98f, 0.66f, 0.10f, 1}, 0);
    Rect(*band)->SetAnchored({0.5f, 1}, {0, -20}, {1100, 24}, {0.5f, 1});

    Text* title = CreateText(root, "Titulo", "Anúncio", 64);
    title->bold = true;
    Rect(*title)->SetAnchored({0.5f, 0.3f}, {0, 0}, {900, 90});
    Text* note = CreateText(
        root, "Aviso",
        rewarded ? "Assista até o fim para ganhar a recompensa" : "Anúncio de demonstração", 30,
        TextAnchor::MiddleCenter, {0.75f, 0.78f, 0.85f, 1});
    Rect(*note)->SetAnchored({0.5f, 0.42f}, {0, 0}, {1000, 60});
    Text* count = CreateText(root, "Contagem", "", 40);
    Rect(*count)->SetAnchored({0.5f, 0.58f}, {0, 0}, {900, 70});

    Button* close = CreateButton(root, "Fechar", "Fechar", {0.55f, 0.12f, 0.12f, 1}, 30);
    Rect(*close)->SetAnchored({1, 0}, {-24, 24}, {200, 72}, {1, 0});

    auto* overlay = canvas->AddComponent<SimulatedAdOverlay>();
    overlay->state = state;
    overlay->reward = std::move(reward);
    overlay->remainingSeconds = float(SettingNumber("adsDurationSeconds", 5, 0, 3600));
    overlay->countdown = count;
    overlay->ShowCountdown();
    BindClick(close, overlay, [](SimulatedAdOverlay& o) { o.Close(); });
}

bool SimulatedOverlayOnScreen(World& world) {
    for (auto* overlay : world.FindObjectsOfType<SimulatedAdOverlay>())
        if (!overlay->closing) return true;
    return false;
}

}  // namespace boleia::ads::detail
