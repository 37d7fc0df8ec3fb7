// AnimationsController: the parts of a vehicle the player opens and closes from buttons on the
// screen (doors, tipper bodies, ramps). Each named group of parts turns or slides between its
// rest pose and its active pose along a response curve, with sounds, a coloured button and the
// dependency rules: a group may need another to be active before it can be activated
// (`dependencyIndex`, the tipper needs the tailgate open), and may be held active while another
// is active (`cannotDeactivateIfActiveIndex`, the tailgate cannot close under a raised tipper).
//
// Online, AnimationsNetworkSync on the same object plays every toggle on every copy of the
// vehicle and brings late joiners up to date; the replicated "estadoAtivo" carries whether the
// owner's driver model is shown. Offline (no network manager, or one that is neither server
// nor client) everything is local.
//
// Buttons: made from `buttonPrefab` under `buttonsContainer` (by default the first object
// named "UI_AnimationButtons", inactive ones included), on the owner's copy only, named and
// labelled after the group. Colours: `activeColor` / `inactiveColor` while usable,
// `disabledColor` otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/anim/curve.h"
#include "platform/audio/audio.h"
#include "platform/net/network_behaviour.h"
#include "platform/render/texture.h"
#include "platform/ui/ui.h"
#include "truck/PartButtons.h"

namespace boleia {

class AnimationsNetworkSync;

class AnimationsController : public net::NetworkBehaviour {
public:
    // One moving part.
    struct AnimatedObject {
        Ref<Transform> objectTransform;   // entries without one are skipped
        Vector3 rotationAxis{0, 1, 0};    // local axis of the turn
        float rotationAngle = 90;         // degrees, the active pose's turn
        Vector3 positionOffset{0};        // local offset of the active pose when sliding
        bool usePositionInstead = false;  // slide by positionOffset instead of turning
        std::shared_ptr<AudioClip> activationSound, deactivationSound;
        float spatialBlend = 1;  // 3D amount of those sounds
        float volume = 1;
        Quaternion originalRotation = QuaternionIdentity();  // rest pose, captured after spawn
        Vector3 originalPosition{0};
        BOLEIA_RECORD(objectTransform, rotationAxis, rotationAngle, positionOffset,
                      usePositionInstead, activationSound, deactivationSound, spatialBlend, volume,
                      originalRotation, originalPosition)
    };

    // One button and the parts it moves together.
    struct AnimationGroup {
        std::string animationName;  // the button's label
        std::vector<AnimatedObject> animatedObjects;
        int dependencyIndex = -1;                // must be active before this one activates
        int cannotDeactivateIfActiveIndex = -1;  // while active, this one cannot deactivate
        std::vector<int> dependentAnimations;    // kept for the scene; no behaviour reads it
        float customSpeed = -1;                  // this group's speed when above 0
        AnimationCurve animationCurve = AnimationCurve::Linear(0, 0, 1, 1);
        bool resetOnStart = false;  // kept for the scene; no behaviour reads it
        Color activeColor{0, 1, 0, 1};
        Color inactiveColor{1, 1, 1, 1};
        Color disabledColor{0.5f, 0.5f, 0.5f, 1};
        std::shared_ptr<render::Texture> customIcon;  // replaces the button's picture
        bool isActive = false, isAnimating = false;
        Ref<Button> uiButton;
        Ref<Image> buttonImage;
        Ref<GameObject> esconderQuandoAtivo;  // hidden while active or moving toward active
        BOLEIA_RECORD(animationName, animatedObjects, dependencyIndex,
                      cannotDeactivateIfActiveIndex, dependentAnimations, customSpeed,
                      animationCurve, resetOnStart, activeColor, inactiveColor, disabledColor,
                      customIcon, isActive, isAnimating, uiButton, buttonImage, esconderQuandoAtivo)
    };

    std::vector<AnimationGroup> animations;
    // Whether the owner's driver model is shown; written by the owner.
    net::NetworkVariable<bool> estadoAtivo{this, false,
                                           net::NetworkVariableReadPermission::Everyone,
                                           net::NetworkVariableWritePermission::Owner};
    Prefab buttonPrefab;  // a Button with an Image and a child "Text"
    Ref<Transform> buttonsContainer;
    float defaultAnimationSpeed = 90;  // 1 / seconds of a movement: 90 is one ninetieth
    bool pivotCaptured = false;        // rest poses captured
    Ref<GameObject> driver;            // the driver model, when the vehicle has one
    bool ultimoCheck = false;          // the driver's shown flag last written
    bool Offline = true;

    // Plays group `index` when it exists and the rest poses are captured; while the group is
    // still moving the toggle waits for the movement to end, so no copy loses one.
    void ToggleFromNetwork(int index);
    // Whether the group's button may be used now (see the rules at the top).
    bool CanUse(int index) const;
    // The states of every group, in order (what a late joiner is sent).
    std::vector<bool> States() const;
    void RefreshAllButtons();

    void Awake() override;
    void Start() override;
    void OnNetworkSpawn() override;
    void Update() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(AnimationsController, animations, estadoAtivo, buttonPrefab, buttonsContainer,
                  defaultAnimationSpeed, pivotCaptured, driver, ultimoCheck, Offline)

private:
    friend class AnimationsNetworkSync;
    bool Networked() const;  // online and on a spawned network object
    part_buttons::Rules<AnimationGroup> Rules() const;
    Routine Initialise();
    void CreateButtons();
    void RefreshButton(int index);
    void ApplyDriver(bool shown);
    Routine Play(int index);
    Routine PlayAfterMovement(int index);
    Routine ReleaseSound(Ref<GameObject> sound, float seconds);
    void PlaySound(const AnimatedObject& part, bool deactivating);

    bool initialised_ = false;
    std::vector<Ref<GameObject>> createdButtons_;
};

}  // namespace boleia
