// PlayerNameUI: a screen-space label that follows a point over another player's vehicle.
#include "replication/PlayerNameUI.h"

#include <cmath>

#include "core/GameNames.h"
#include "platform/ui/ui_system.h"

namespace boleia {

namespace {
Canvas* TagCanvas(World& world) {
    if (GameObject* existing = world.Find(PlayerNameUI::kCanvasName))
        if (auto* c = existing->GetComponent<Canvas>()) return c;
    // Under the HUD and its panels.
    return CreateCanvas(world, PlayerNameUI::kCanvasName, -10)->GetComponent<Canvas>();
}
}  // namespace

void PlayerNameUI::Awake() {
    if (text) return;  // a scene gave it a label of its own
    Canvas* canvas = TagCanvas(world());
    GameObject* panel = CreatePanel(&canvas->transform(), "Etiqueta_" + gameObject().name,
                                    {0.05f, 0.07f, 0.1f, 0.7f}, 10);
    Rect(*panel)->SetAnchored({0, 0}, {0, 0}, {220, 40}, {0.5f, 1});
    Text* label = CreateText(&panel->transform(), "Nome", "", 24);
    label->bold = true;
    label->richText = false;  // a name is shown as typed
    Rect(*label)->SetStretch(6, 0, 6, 0);
    text = label;
    label_ = panel;
    panel->SetActive(false);
}

void PlayerNameUI::OnDisable() {
    if (GameObject* l = label_.get()) l->SetActive(false);
}

void PlayerNameUI::OnDestroy() {
    if (GameObject* l = label_.get()) Destroy(l);
}

void PlayerNameUI::Show(bool on) {
    shown = on;
    if (!on)
        if (GameObject* l = label_.get()) l->SetActive(false);
}

bool PlayerNameUI::Project(const Camera& camera, const Vector3& world, Vector2 canvasSize,
                           Vector2* out) {
    const Transform& t = camera.transform();
    const Vector3 local = glm::inverse(t.rotation()) * (world - t.position());
    if (local.z <= camera.nearClipPlane) return false;
    const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
    const float aspect = canvasSize.y > 0 ? canvasSize.x / canvasSize.y : 1.f;
    const float ndcX = local.x / (local.z * tanHalf * aspect);
    const float ndcY = local.y / (local.z * tanHalf);
    *out = {(ndcX + 1) * 0.5f * canvasSize.x, (1 - ndcY) * 0.5f * canvasSize.y};
    return true;
}

void PlayerNameUI::LateUpdate() {
    GameObject* label = label_.get();
    if (!label) return;
    if (!shown) {
        if (label->activeSelf()) label->SetActive(false);
        return;
    }
    // The camera is looked up again only when it went away, at most once a second.
    Camera* cam = camera_.get();
    if ((!cam || !cam->isActiveAndEnabled()) && time().unscaledTime - lookedForCamera_ > 1) {
        lookedForCamera_ = time().unscaledTime;
        cam = nullptr;
        for (GameObject* o : world().FindGameObjectsWithTag(names::kMainCamera))
            if (auto* c = o->GetComponent<Camera>(); c && c->isActiveAndEnabled()) {
                cam = c;
                break;
            }
        camera_ = cam;
    }
    Vector2 at{0};
    bool visible = false;
    if (cam && cam->isActiveAndEnabled()) {
        const float distance = glm::length(transform().position() - cam->transform().position());
        UISystem* ui = world().GetSystem<UISystem>();
        Canvas* canvas = label->GetComponentInParent<Canvas>();
        const float scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.f;
        const Vector2 size =
            ui ? Vector2(float(ui->screenWidth()), float(ui->screenHeight())) / scale
               : Vector2(1280, 720);
        visible = distance <= maxDistance && Project(*cam, transform().position(), size, &at);
    }
    if (visible) Rect(*label)->anchoredPosition = at;
    if (label->activeSelf() != visible) label->SetActive(visible);
}

}  // namespace boleia
