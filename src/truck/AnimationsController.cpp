// AnimationsController: groups of parts moved between rest and active poses from buttons.
#include "truck/AnimationsController.h"

#include <algorithm>
#include <cmath>

#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"
#include "truck/AnimationsNetworkSync.h"
#include "truck/PartButtons.h"

namespace boleia {

// [SECTION] Set-up

void AnimationsController::Awake() {
    net::NetworkManager* manager = net::NetworkManager::Singleton();
    // Taken before Start, which reads it to decide whether to run Initialise() itself or leave
    // that to OnNetworkSpawn.
    Offline = !manager || (!manager->IsServer() && !manager->IsClient());
}

bool AnimationsController::Networked() const {
    return !Offline && GetNetworkObject() && IsSpawned();
}

void AnimationsController::Start() {
    // A vehicle without a network object plays locally even in an online session.
    if (Offline || !GetNetworkObject()) StartRoutine(Initialise());
}

void AnimationsController::OnNetworkSpawn() {
    StartRoutine(Initialise());
    // The subscription reports later changes only, so a copy that is not the owner's also applies
    // the value the variable already holds.
    estadoAtivo.OnValueChanged.Subscribe(this, [this](bool, bool shown) { ApplyDriver(shown); });
    if (!IsOwner()) ApplyDriver(estadoAtivo.Value());
}

Routine AnimationsController::Initialise() {
    // Start and OnNetworkSpawn can both start this routine. A second run would capture the poses
    // again, perhaps in the middle of a movement, and make a second set of buttons.
    if (initialised_) co_return;
    initialised_ = true;
    co_await NextFrame{};
    for (AnimationGroup& g : animations)
        for (AnimatedObject& part : g.animatedObjects)
            if (Transform* t = part.objectTransform.get()) {
                part.originalRotation = t->localRotation;
                part.originalPosition = t->localPosition;
            }
    // Set before the owner check because the other copies play toggles too: ToggleFromNetwork
    // ignores calls, and the late joiner's sync waits, until the rest poses are known.
    pivotCaptured = true;
    if (Networked() && !IsOwner()) co_return;
    CreateButtons();
    co_await NextFrame{};
    RefreshAllButtons();
}

void AnimationsController::CreateButtons() {
    if (!buttonsContainer)
        buttonsContainer = part_buttons::FindAnywhere(world(), "UI_AnimationButtons");
    const bool networked = Networked();
    for (size_t i = 0; i < animations.size(); ++i) {
        AnimationGroup& g = animations[i];
        if (networked && !IsOwner()) continue;
        GameObject* made = part_buttons::Make(world(), buttonPrefab, buttonsContainer.get(),
                                              g.animationName, createdButtons_);
        if (!made) continue;
        g.uiButton = made->GetComponent<Button>();
        g.buttonImage = made->GetComponent<Image>();
        if (g.customIcon && g.buttonImage) g.buttonImage->texture = g.customIcon;
        if (Button* b = g.uiButton.get()) {
            const int index = int(i);
            // The click holds a handle and an index, not a pointer or a reference to the group,
            // since the controller may be gone or the list moved by then. With a sync component
            // the toggle goes through its rule check. Without one Play() starts directly and tests
            // only the range and isAnimating, so there the button's interactable flag is what
            // applies the dependency rules.
            b->onClick.Subscribe(this, [ref = Ref<AnimationsController>(this), index] {
                AnimationsController* self = ref.get();
                if (!self) return;
                if (auto* sync = self->GetComponent<AnimationsNetworkSync>())
                    sync->RequestToggleAnimation(index);
                else
                    self->StartRoutine(self->Play(index));
            });
        }
        RefreshButton(int(i));
    }
}

void AnimationsController::OnDestroy() {
    part_buttons::DestroyAll(world(), createdButtons_);
}

// [SECTION] Rules and buttons

part_buttons::Rules<AnimationsController::AnimationGroup> AnimationsController::Rules() const {
    // The rule logic is shared through part_buttons; these member pointers tell it where this kind
    // of group keeps its rule indices, its state and its button.
    return {animations,
            &AnimationGroup::dependencyIndex,
            &AnimationGroup::cannotDeactivateIfActiveIndex,
            &AnimationGroup::isActive,
            &AnimationGroup::isAnimating,
            &AnimationGroup::uiButton};
}

bool AnimationsController::CanUse(int index) const {
    return Rules().CanUse(index);
}

std::vector<bool> AnimationsController::States() const {
    std::vector<bool> states;
    states.reserve(animations.size());
    for (const AnimationGroup& g : animations) states.push_back(g.isActive);
    return states;
}

void AnimationsController::RefreshButton(int index) {
    AnimationGroup& g = animations[size_t(index)];
    const bool usable = CanUse(index);
    if (Button* b = g.uiButton.get()) b->interactable = usable;
    if (Image* image = g.buttonImage.get())
        image->color = usable ? (g.isActive ? g.activeColor : g.inactiveColor) : g.disabledColor;
}

void AnimationsController::RefreshAllButtons() {
    for (size_t i = 0; i < animations.size(); ++i) RefreshButton(int(i));
}

// [SECTION] Driver model

void AnimationsController::Update() {
    if (!Networked() || !IsOwner()) return;
    const bool shown = driver && driver->activeSelf();
    // The replicated value is written on a change, not every frame. As ultimoCheck starts false by
    // default, a driver model that is already visible is sent at the first Update after the spawn.
    if (shown != ultimoCheck) {
        ultimoCheck = shown;
        estadoAtivo = shown;
    }
}

void AnimationsController::ApplyDriver(bool shown) {
    if (GameObject* d = driver.get(); d && d->activeSelf() != shown) d->SetActive(shown);
}

// [SECTION] Playing a group

void AnimationsController::ToggleFromNetwork(int index) {
    if (index < 0 || index >= int(animations.size()) || !pivotCaptured) return;
    // Play() drops a call for a group that is still moving, so such a toggle goes through the
    // waiting routine instead.
    if (animations[size_t(index)].isAnimating)
        StartRoutine(PlayAfterMovement(index));
    else
        StartRoutine(Play(index));
}

Routine AnimationsController::PlayAfterMovement(int index) {
    co_await WaitUntil{[this, index] {
        // The wait also ends when the list has shrunk past this index, or it would read outside
        // the list; the test after it then drops the toggle.
        return index >= int(animations.size()) || !animations[size_t(index)].isAnimating;
    }};
    if (index < int(animations.size())) StartRoutine(Play(index));
}

void AnimationsController::PlaySound(const AnimatedObject& part, bool deactivating) {
    const std::shared_ptr<AudioClip>& clip =
        deactivating ? part.deactivationSound : part.activationSound;
    Transform* at = part.objectTransform.get();
    if (!clip || !at) return;
    // The sound gets an object of its own, placed once, so it stays where the part was when the
    // movement began. ReleaseSound destroys it after the clip's length and holds it by handle, as
    // it may be gone sooner.
    GameObject* go = world().CreateObject("SoundAnimation");
    go->transform().SetPosition(at->position());
    auto* source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->clip = clip;
    source->volume = part.volume;
    source->spatialBlend = part.spatialBlend;
    source->Play();
    StartRoutine(ReleaseSound(go, clip->length()));
}

Routine AnimationsController::ReleaseSound(Ref<GameObject> sound, float seconds) {
    co_await WaitSeconds{seconds};
    if (GameObject* go = sound.get()) world().Destroy(go);
}

Routine AnimationsController::Play(int index) {
    if (index < 0 || index >= int(animations.size())) co_return;
    AnimationGroup& g = animations[size_t(index)];
    if (g.isAnimating) co_return;
    // Set before the first co_await, so a second call in the same frame already finds the group
    // busy.
    g.isAnimating = true;
    Rules().LockWhileMoving(index);
    RefreshButton(index);
    // isActive flips only when the movement ends, so until then it still tells the state being
    // left.
    const bool towardActive = !g.isActive;
    if (towardActive)
        if (GameObject* hide = g.esconderQuandoAtivo.get()) hide->SetActive(false);
    for (const AnimatedObject& part : g.animatedObjects) PlaySound(part, !towardActive);

    // Speed is the inverse of seconds: a customSpeed of 0.5 gives 1 / 0.5 = 2 seconds. If neither
    // speed is above 0 the duration is 0, the loop below is skipped and the parts jump to their
    // end pose.
    const float speed = g.customSpeed > 0 ? g.customSpeed : defaultAnimationSpeed;
    const float duration = speed > 0 ? 1 / speed : 0;
    // Both ends of one part's movement. The raw pointer only serves to fill the handles before the
    // routine first suspends; later steps use the handle at the same index.
    struct Pose {
        Transform* t;
        Vector3 fromP, toP;
        Quaternion fromR, toR;
        bool slide;
    };
    std::vector<Pose> poses;
    for (const AnimatedObject& part : g.animatedObjects) {
        Transform* t = part.objectTransform.get();
        if (!t) continue;
        // Both ends come from the captured rest pose, not from where the part is now, so repeated
        // toggles add up no error.
        const Vector3 activeP = part.originalPosition + part.positionOffset;
        const Quaternion activeR =
            part.originalRotation * part_buttons::Turn(part.rotationAxis, part.rotationAngle);
        if (towardActive)
            poses.push_back({t, part.originalPosition, activeP, part.originalRotation, activeR,
                             part.usePositionInstead});
        else
            poses.push_back({t, activeP, part.originalPosition, activeR, part.originalRotation,
                             part.usePositionInstead});
    }
    // The parts may be gone by a later frame: each step reads them through handles.
    std::vector<Ref<Transform>> handles;
    for (const Pose& p : poses) handles.push_back(p.t);
    // Copied because g refers into the list, which may change while the routine is suspended.
    const AnimationCurve curve = g.animationCurve;
    float t = 0;
    while (t < 1 && duration > 0) {
        // Time advances before the pose is set, so the first step already moves. With a duration
        // of 2 and frames of 0.5 seconds, t runs 0.25, 0.5, 0.75, 1. A longer last frame takes t
        // above 1.
        t += time().deltaTime / duration;
        const float k = curve.Evaluate(t);
        for (size_t i = 0; i < poses.size(); ++i) {
            Transform* part = handles[i].get();
            if (!part) continue;
            // A slide is clamped to its two ends, while a turn takes the curve's value as it is,
            // so a curve that rises above 1 swings the part past its active pose before it
            // settles.
            const Pose& p = poses[i];
            if (p.slide)
                part->localPosition = glm::mix(p.fromP, p.toP, std::clamp(k, 0.f, 1.f));
            else
                part->localRotation = glm::slerp(p.fromR, p.toR, k);
        }
        co_await NextFrame{};
    }
    // The exact end pose is written whatever the curve's last value was, and this is the only
    // write when the duration is 0.
    for (size_t i = 0; i < poses.size(); ++i)
        if (Transform* part = handles[i].get()) {
            if (poses[i].slide)
                part->localPosition = poses[i].toP;
            else
                part->localRotation = poses[i].toR;
        }
    // The list may have been changed by the scene meanwhile.
    if (index >= int(animations.size())) co_return;
    // Looked up again by index, since the earlier reference may no longer be valid.
    AnimationGroup& done = animations[size_t(index)];
    done.isAnimating = false;
    done.isActive = !done.isActive;
    // The object is hidden when activation starts but comes back only here, once the parts are at
    // rest again.
    if (!done.isActive)
        if (GameObject* hide = done.esconderQuandoAtivo.get()) hide->SetActive(true);
    // Every button is refreshed, not just this one, because other groups' rules can name this
    // group: one whose dependencyIndex is 0 becomes usable when group 0 turns active.
    RefreshAllButtons();
}

}  // namespace boleia
