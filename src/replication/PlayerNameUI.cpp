// PlayerNameUI: a screen-space label that follows a point over another player's vehicle.
#include "replication/PlayerNameUI.h"

#include <algorithm>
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
    GameObject* panel =
        CreatePanel(&canvas->transform(), "Etiqueta_" + gameObject().name, backgroundColor_, 10);
    Rect(*panel)->SetAnchored({0, 0}, {0, 0}, kFullSize, {0.5f, 1});
    background_ = panel->GetComponent<Image>();
    depth_ = panel->AddComponent<NameTagDepth>();
    Text* label = CreateText(&panel->transform(), "Nome", "", kFullFontSize);
    label->bold = true;
    label->richText = false;  // a name is shown as typed
    Rect(*label)->SetStretch(6, 0, 6, 0);
    text = label;
    textColor_ = label->color;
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

Camera* PlayerNameUI::ScreenCamera(World& world) {
    Camera* best = nullptr;
    for (Camera* c : world.FindObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled() || c->targetTexture) continue;
        const bool main = c->CompareTag(names::kMainCamera);
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && main && !best->CompareTag(names::kMainCamera)))
            best = c;
    }
    return best;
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

PlayerNameUI::Look PlayerNameUI::LookAt(float distanceM) const {
    Look look;
    const float d = std::max(distanceM, 0.f);
    if (d > nearDistance && d > 0) look.scale = std::max(minScale, nearDistance / d);
    if (d >= maxDistance)
        look.alpha = 0;
    else if (d > fadeDistance && maxDistance > fadeDistance)
        look.alpha = (maxDistance - d) / (maxDistance - fadeDistance);
    return look;
}

void PlayerNameUI::ApplyLook(GameObject& label, const Look& look) {
    // Sizes move in steps of 1 %, so a truck driving away does not relayout its tag each frame.
    const float scale = std::round(look.scale * 100) / 100;
    const float alpha = std::round(look.alpha * 100) / 100;
    if (scale == lastScale_ && alpha == lastAlpha_) return;
    lastScale_ = scale;
    lastAlpha_ = alpha;
    Rect(label)->sizeDelta = kFullSize * scale;
    if (Text* t = text.get()) {
        t->fontSize = std::round(kFullFontSize * scale);
        t->color = {textColor_.r, textColor_.g, textColor_.b, textColor_.a * alpha};
    }
    if (Image* bg = background_.get())
        bg->color = {backgroundColor_.r, backgroundColor_.g, backgroundColor_.b,
                     backgroundColor_.a * alpha};
}

void PlayerNameUI::KeepNearerOnTop(GameObject& label) {
    // Later siblings are drawn over earlier ones: a tag nearer than the one after it, or
    // followed by a hidden one, swaps places with it. One step a frame per tag keeps the order
    // sorted as trucks overtake.
    Transform& t = label.transform();
    Transform* parent = t.parent();
    if (!parent) return;
    const std::vector<Transform*>& row = parent->children();
    const auto at = std::find(row.begin(), row.end(), &t);
    if (at == row.end() || at + 1 == row.end()) return;
    const auto* next = (*(at + 1))->gameObject().GetComponent<NameTagDepth>();
    const bool hidden = !(*(at + 1))->gameObject().activeSelf();
    if (next && (hidden || next->distance > distance)) t.SetSiblingIndex(int(at - row.begin()) + 1);
}

void PlayerNameUI::LateUpdate() {
    GameObject* label = label_.get();
    if (!label) return;
    if (!shown) {
        if (label->activeSelf()) label->SetActive(false);
        return;
    }
    // The camera whose picture is on the screen: the enabled one without a render target that
    // draws last (highest depth), a "MainCamera" first among equals. A world can keep more than
    // one camera tagged "MainCamera" (a driving rig's eye that is not the one shown), so the
    // tag alone is not enough. Looked for again once a second: the driver switches cameras.
    Camera* cam = camera_.get();
    if (time().unscaledTime - lookedForCamera_ > 1) {
        lookedForCamera_ = time().unscaledTime;
        cam = ScreenCamera(world());
        camera_ = cam;
    }
    Vector2 at{0};
    bool visible = false;
    float seen = 0;
    if (cam && cam->isActiveAndEnabled()) {
        seen = glm::length(transform().position() - cam->transform().position());
        UISystem* ui = world().GetSystem<UISystem>();
        Canvas* canvas = label->GetComponentInParent<Canvas>();
        const float scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.f;
        const Vector2 size =
            ui ? Vector2(float(ui->screenWidth()), float(ui->screenHeight())) / scale
               : Vector2(1280, 720);
        visible = seen < maxDistance && Project(*cam, transform().position(), size, &at);
    }
    if (visible) {
        distance = seen;
        if (NameTagDepth* d = depth_.get()) d->distance = seen;
        ApplyLook(*label, LookAt(seen));
        Rect(*label)->anchoredPosition = at;
        KeepNearerOnTop(*label);
    }
    if (label->activeSelf() != visible) label->SetActive(visible);
}

}  // namespace boleia
