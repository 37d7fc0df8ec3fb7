// Builds the driving camera rig and the on-screen driving controls of the world scenes.
#include "content/scenes/DrivingHud.h"

#include "content/kit/UiKit.h"
#include "controls/BuscarCameraMainAtiva.h"
#include "controls/ControllerSelector.h"
#include "controls/GearButtonSelector.h"
#include "controls/MobileButtons.h"
#include "controls/MobileControlSettings.h"
#include "core/GameNames.h"
#include "flow/SceneButtons.h"
#include "platform/audio/audio.h"

namespace boleia {
namespace {

constexpr Color kControl{0.10f, 0.12f, 0.16f, 0.72f};
constexpr Color kGas{0.14f, 0.52f, 0.22f, 0.85f};
constexpr Color kBrake{0.62f, 0.16f, 0.14f, 0.85f};
constexpr Color kGrey{0.3f, 0.32f, 0.36f, 0.9f};

// A press-and-hold control: a rounded panel with a label.
HoldButton* MakeHold(Transform* parent, const char* name, const char* label, DriveInput input,
                     Color color, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject* panel = kit::PlacePanel(parent, name, color, 18, anchor, position, size);
    Text* text = CreateText(&panel->transform(), "Text", label, 26);
    Rect(*text)->SetStretch();
    auto* hold = panel->AddComponent<HoldButton>();
    hold->input = input;
    return hold;
}

SteeringWheelControl* MakeWheel(Transform* parent) {
    GameObject* area = CreatePanel(parent, "SteeringWheel", {0, 0, 0, 0.01f}, 0);
    Rect(*area)->SetAnchored({0, 1}, {40, -150}, {270, 270}, {0, 1});
    GameObject* rim = CreatePanel(&area->transform(), "Volante", kControl, 135);
    Rect(*rim)->SetStretch();
    rim->GetComponent<Image>()->raycastTarget = false;
    GameObject* spoke = CreatePanel(&rim->transform(), "Raio", {0.85f, 0.85f, 0.85f, 0.9f}, 6);
    Rect(*spoke)->SetAnchored({0.5f, 0.5f}, {0, 0}, {220, 22});
    spoke->GetComponent<Image>()->raycastTarget = false;
    GameObject* top = CreatePanel(&rim->transform(), "Topo", palette::kAccent, 6);
    Rect(*top)->SetAnchored({0.5f, 0}, {0, 18}, {20, 36});
    top->GetComponent<Image>()->raycastTarget = false;
    auto* wheel = area->AddComponent<SteeringWheelControl>();
    wheel->wheelGraphic = Rect(*rim);
    return wheel;
}

JoystickControl* MakeJoystick(Transform* parent) {
    GameObject* area = CreatePanel(parent, "Joystick", kControl, 120);
    Rect(*area)->SetAnchored({0, 1}, {40, -150}, {240, 240}, {0, 1});
    GameObject* knob = CreatePanel(&area->transform(), "Knob", {0.85f, 0.85f, 0.85f, 0.9f}, 40);
    Rect(*knob)->SetAnchored({0.5f, 0.5f}, {0, 0}, {80, 80});
    knob->GetComponent<Image>()->raycastTarget = false;
    auto* stick = area->AddComponent<JoystickControl>();
    stick->radius = 90;
    stick->knob = Rect(*knob);
    return stick;
}

constexpr Vector2 kToggleSize{300, 56};
// The driving controls' buttons letter their labels a little smaller than the menus.
constexpr float kButtonFont = 24;

Slider* MakeSlider(Transform* parent, const char* name, const char* label, Vector2 position,
                   float min, float max, float value) {
    kit::PlaceLabel(parent, std::string(name) + "Rotulo", label, 24, position, {300, 40});
    return kit::PlaceSlider(parent, name, min, max, value, position + Vector2(0, 44), {420, 40});
}

// The driving settings panel: controller type, sensitivity, gearbox, suspension and hands.
void BuildSettings(Transform* canvas, GameObject* owner, GameObject* autoUI, GameObject* manualUI) {
    Button* open = kit::PlaceButton(canvas, "AbrirDirecao", "Direção", kGrey, {1, 0}, {-250, 24},
                                    {200, 64}, kButtonFont);
    GameObject* panel = CreatePanel(canvas, "PainelDirecao", palette::kPanel, 18);
    Rect(*panel)->SetStretch(160, 90, 160, 90);
    Transform* p = &panel->transform();
    Text* title = CreateText(p, "Titulo", "Direção", 34, TextAnchor::MiddleLeft, palette::kAccent);
    Rect(*title)->SetAnchored({0, 0}, {30, 16}, {500, 50}, {0, 0});

    auto* selector = owner->AddComponent<ControllerSelector>();
    selector->toggleTouchScreen =
        kit::PlaceToggle(p, "ToggleBotoes", "Botões", {30, 80}, kToggleSize);
    selector->toggleSteeringWheel =
        kit::PlaceToggle(p, "ToggleVolante", "Volante", {30, 146}, kToggleSize);
    selector->toggleGyro =
        kit::PlaceToggle(p, "ToggleInclinacao", "Inclinação", {30, 212}, kToggleSize);

    auto* settings = owner->AddComponent<MobileControlSettings>();
    settings->autoToggle =
        kit::PlaceToggle(p, "ToggleAutomatico", "Automático", {30, 300}, kToggleSize);
    settings->manualToggle = kit::PlaceToggle(p, "ToggleManual", "Manual", {30, 366}, kToggleSize);
    settings->handsOn =
        kit::PlaceToggle(p, "ToggleMaos", "Mãos no volante", {520, 300}, kToggleSize);
    settings->handsOff = kit::PlaceToggle(p, "ToggleSemMaos", "Sem mãos", {520, 366}, kToggleSize);
    settings->sldSensitivity =
        MakeSlider(p, "SetSensitivity", "Sensibilidade", {520, 80}, 0.05f, 1, 0.3f);
    settings->sliderSpringSuspension =
        MakeSlider(p, "SetSpring", "Suspensão", {520, 180}, MobileControlSettings::kSpringMin,
                   MobileControlSettings::kSpringMax, 120000);
    settings->autoSelectorUI = autoUI;
    settings->manualSelectorUI = manualUI;

    Button* close = kit::PlaceButton(p, "FecharDirecao", "Fechar", palette::kBlue, {1, 1},
                                     {-24, -24}, {200, 64}, kButtonFont);
    auto* sw = panel->AddComponent<PanelSwitch>();
    BindClick(open, sw, [](PanelSwitch& s) { s.Show(true); });
    BindClick(close, sw, [](PanelSwitch& s) { s.Show(false); });
    panel->SetActive(false);
}

}  // namespace

VehicleCameraController* AddVehicleCamera(World& world) {
    if (auto* existing = world.FindObjectOfType<VehicleCameraController>(true)) return existing;
    GameObject* rig = world.CreateObject("CameraVeiculo");
    GameObject* eye = world.CreateObject("MainCamera", &rig->transform());
    eye->tag = std::string(names::kMainCamera);
    auto* cam = eye->AddComponent<Camera>();
    cam->farClipPlane = 4000;  // the highways run for kilometres
    eye->AddComponent<AudioListener>();
    auto* controller = rig->AddComponent<VehicleCameraController>();
    controller->audioMixer = &AudioSystem::Of(world).mixer();
    auto* finder = rig->AddComponent<BuscarCameraMainAtiva>();
    finder->gpuInstancing = world.FindObjectOfType<GpuInstancingManager>(true);
    return controller;
}

void AddDrivingHud(World& world, Transform* canvas) {
    VehicleCameraController* camera = AddVehicleCamera(world);

    // The cameras' drag area lies under every control, so a drag anywhere else looks around.
    GameObject* area = CreatePanel(canvas, "AreaCamera", Color::Clear(), 0);
    Rect(*area)->SetStretch();
    area->transform().SetAsFirstSibling();
    auto* pad = area->AddComponent<Touchpad>();
    camera->mouseOrbit.orbitArea = pad;
    camera->attachTo.orbitArea = pad;

    GameObject* root = world.CreateObject("ControlesMoveis", canvas);
    Rect(*root)->SetStretch();
    Transform* c = &root->transform();

    auto* buttons = root->AddComponent<MobileButtons>();
    const Vector2 bottomLeft{0, 1}, bottomRight{1, 1}, topRight{1, 0};
    buttons->leftButton = MakeHold(c, "SteerLeft", "◀", DriveInput::SteerLeft, kControl, bottomLeft,
                                   {40, -150}, {130, 130});
    buttons->rightButton = MakeHold(c, "SteerRight", "▶", DriveInput::SteerRight, kControl,
                                    bottomLeft, {190, -150}, {130, 130});
    buttons->steeringWheel = MakeWheel(c);
    buttons->joystick = MakeJoystick(c);
    buttons->gasButton = MakeHold(c, "Gas", "Acelerar", DriveInput::Throttle, kGas, bottomRight,
                                  {-30, -150}, {130, 210});
    buttons->gradualGasButton = MakeHold(c, "GasGradual", "Acelerar", DriveInput::Throttle, kGas,
                                         bottomRight, {-30, -150}, {130, 210});
    buttons->gradualGasButton->sensitivity = 1.5f;  // eases to full throttle in 2/3 s
    buttons->gradualGasButton->gameObject().SetActive(false);
    buttons->brakeButton = MakeHold(c, "Brake", "Frear", DriveInput::Brake, kBrake, bottomRight,
                                    {-180, -150}, {140, 150});
    buttons->NOSButton = MakeHold(c, "NOS", "Nitro", DriveInput::Boost, kControl, bottomRight,
                                  {-340, -150}, {120, 110});
    buttons->NOSButtonSteeringWheel = MakeHold(c, "NOSVolante", "Nitro", DriveInput::Boost,
                                               kControl, bottomRight, {-340, -150}, {120, 110});
    buttons->NOSButtonSteeringWheel->gameObject().SetActive(false);  // the wheel layout shows it
    buttons->hornButton = MakeHold(c, "Horn", "Buzina", DriveInput::Boost, kControl, bottomRight,
                                   {-340, -280}, {120, 90});
    // The horn is read by MobileButtons only: keep it out of the controls hub's boost sum.
    buttons->hornButton->input = DriveInput::Handbrake;

    Button* park = kit::PlaceButton(c, "ToggleParkBrake", "Freio de mão", kControl, topRight,
                                    {-130, 110}, {170, 70}, 22);
    Button* engineBrake = kit::PlaceButton(c, "ToggleEngineBrake", "Freio motor", kControl,
                                           topRight, {-130, 190}, {170, 70}, 22);
    buttons->parkBrake = park;
    buttons->engineBrakeButton = engineBrake;
    BindClick(park, buttons, [](MobileButtons& b) { b.ToggleParkBrake(); });
    BindClick(engineBrake, buttons, [](MobileButtons& b) { b.ToggleEngineBrake(); });

    // Automatic gearbox: D / N / R; manual: shift up and down.
    GameObject* autoUI = world.CreateObject("SeletorAutomatico", c);
    Rect(*autoUI)->SetStretch();
    GameObject* manualUI = world.CreateObject("SeletorManual", c);
    Rect(*manualUI)->SetStretch();
    auto* gears = root->AddComponent<GearButtonSelector>();
    struct Gear {
        const char* name;
        const char* label;
        float y;
        void (MobileButtons::*op)();
        GearButtonSelector::GearButton* slot;
    } gearButtons[] = {{"SetDrive", "D", 110, &MobileButtons::SetDrive, &gears->buttonD},
                       {"SetNeutral", "N", 190, &MobileButtons::SetNeutral, &gears->buttonN},
                       {"SetReverse", "R", 270, &MobileButtons::SetReverse, &gears->buttonR}};
    for (const Gear& g : gearButtons) {
        Button* b = kit::PlaceButton(&autoUI->transform(), g.name, g.label, kControl, topRight,
                                     {-30, g.y}, {80, 70}, kButtonFont);
        BindClick(b, buttons, [op = g.op](MobileButtons& m) { (m.*op)(); });
        *g.slot = {b, kit::ButtonLabel(*b)};
    }
    Button* up = kit::PlaceButton(&manualUI->transform(), "GearShiftUp", "+", kControl, topRight,
                                  {-30, 110}, {80, 70}, 34);
    Button* down = kit::PlaceButton(&manualUI->transform(), "GearShiftDown", "−", kControl,
                                    topRight, {-30, 190}, {80, 70}, 34);
    BindClick(up, buttons, [](MobileButtons& m) {
        if (auto* v = VehicleSceneManager::ActivePlayerVehicle(m.world())) v->GearShiftUp();
    });
    BindClick(down, buttons, [](MobileButtons& m) {
        if (auto* v = VehicleSceneManager::ActivePlayerVehicle(m.world())) v->GearShiftDown();
    });
    manualUI->SetActive(false);

    Button* exit = kit::PlaceButton(c, "Exit", "Sair", kGrey, bottomRight, {-480, -150}, {130, 70},
                                    kButtonFont);
    buttons->exitButton = &exit->gameObject();
    exit->gameObject().SetActive(false);
    Button* beacon =
        kit::PlaceButton(c, "Giroflex", "Giroflex", kControl, topRight, {-130, 270}, {170, 70}, 22);
    buttons->btnGiroflex = beacon;
    beacon->gameObject().SetActive(false);

    Button* next = kit::PlaceButton(c, "NextCameraMode", "Câmera", kGrey, topRight, {-30, 24},
                                    {200, 64}, kButtonFont);
    BindClick(next, camera, [](VehicleCameraController& v) { v.NextCameraMode(); });

    BuildSettings(canvas, root, autoUI, manualUI);
}

}  // namespace boleia
