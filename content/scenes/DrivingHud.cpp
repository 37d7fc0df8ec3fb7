// Builds the driving camera rig and the on-screen driving controls of the world scenes.
#include "content/scenes/DrivingHud.h"

#include "content/kit/UiKit.h"
#include "content/scenes/TouchVehicleButtons.h"
#include "content/vehicles/VehicleModels.h"
#include "controls/BuscarCameraMainAtiva.h"
#include "controls/ControllerSelector.h"
#include "controls/GearButtonSelector.h"
#include "controls/MobileButtons.h"
#include "controls/MobileControlSettings.h"
#include "controls/PainelInstrumentos.h"
#include "core/GameNames.h"
#include "flow/SceneButtons.h"
#include "platform/audio/audio.h"

namespace boleia {
namespace {

// Builds the vehicle camera and the driving controls, and wires them to the components that run
// them. AddDrivingHud first gets the camera rig, then lays a drag area under everything, then
// fills one root object with pedals, steering, gears and instruments, storing the widgets in
// MobileButtons and its neighbours. Alternative controls share the same place on screen, and some
// start hidden. Positions count from the anchor with y growing downwards, so a control at the
// bottom edge needs a negative y to stand above it.
constexpr Color kControl{0.10f, 0.12f, 0.16f, 0.72f};
constexpr Color kGas{0.14f, 0.52f, 0.22f, 0.85f};
constexpr Color kBrake{0.62f, 0.16f, 0.14f, 0.85f};
constexpr Color kGrey{0.3f, 0.32f, 0.36f, 0.9f};
// How far the pedals, the wheel and the steering buttons stand above the screen's bottom edge.
constexpr float kBottom = 30;

// A press-and-hold control: a rounded panel with a label.
HoldButton* MakeHold(Transform* parent, const char* name, const char* label, DriveInput input,
                     Color color, Vector2 anchor, Vector2 position, Vector2 size) {
    // The panel itself carries the HoldButton, so the whole rectangle is the touch target and not
    // just the label.
    GameObject* panel = kit::PlacePanel(parent, name, color, 18, anchor, position, size);
    Text* text = CreateText(&panel->transform(), "Text", label, 26);
    Rect(*text)->SetStretch();
    auto* hold = panel->AddComponent<HoldButton>();
    hold->input = input;
    return hold;
}

// The outer area receives the drag and the rim is what turns. The area is almost transparent, and
// the rim and its marks take no pointer events, so a touch on the drawing still reaches the
// control. The spoke and the top mark are children of the rim and therefore rotate with it.
SteeringWheelControl* MakeWheel(Transform* parent) {
    GameObject* area = CreatePanel(parent, "SteeringWheel", {0, 0, 0, 0.01f}, 0);
    Rect(*area)->SetAnchored({0, 1}, {40, -kBottom}, {270, 270}, {0, 1});
    // A corner radius of 135 is half of the 270 side, which makes the square panel a full circle.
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

// The pad is the touch target and the knob ignores the pointer, so a press on the knob still
// starts a drag on the pad.
JoystickControl* MakeJoystick(Transform* parent) {
    GameObject* area = CreatePanel(parent, "Joystick", kControl, 120);
    Rect(*area)->SetAnchored({0, 1}, {40, -kBottom}, {240, 240}, {0, 1});
    GameObject* knob = CreatePanel(&area->transform(), "Knob", {0.85f, 0.85f, 0.85f, 0.9f}, 40);
    Rect(*knob)->SetAnchored({0.5f, 0.5f}, {0, 0}, {80, 80});
    knob->GetComponent<Image>()->raycastTarget = false;
    auto* stick = area->AddComponent<JoystickControl>();
    // A knob centred 90 units out has its edge at 90 + 40 = 130, ten past the pad's own radius of
    // 120.
    stick->radius = 90;
    stick->knob = Rect(*knob);
    return stick;
}

// The toggles of a group stand 66 apart, so a height of 56 leaves 10 between them; a taller toggle
// needs new positions in BuildSettings.
constexpr Vector2 kToggleSize{300, 56};
// The driving controls' buttons letter their labels a little smaller than the menus.
constexpr float kButtonFont = 24;

Slider* MakeSlider(Transform* parent, const char* name, const char* label, Vector2 position,
                   float min, float max, float value) {
    // The position is that of the label; the slider goes 44 lower, which leaves 4 under the
    // label's height of 40. The label's object is named after the slider with "Rotulo" added, so
    // the two names stay distinct.
    kit::PlaceLabel(parent, std::string(name) + "Rotulo", label, 24, position, {300, 40});
    return kit::PlaceSlider(parent, name, min, max, value, position + Vector2(0, 44), {420, 40});
}

// The driving settings panel: controller type, sensitivity, gearbox, suspension and hands.
void BuildSettings(Transform* canvas, GameObject* owner, GameObject* autoUI, GameObject* manualUI) {
    // The button and the panel hang from the canvas and not from the owner, so the owner's
    // CanvasGroup does not fade or block them.
    Button* open = kit::PlaceButton(canvas, "AbrirDirecao", "Direção", kGrey, {1, 0}, {-280, 20},
                                    {160, 64}, kButtonFont);
    GameObject* panel = CreatePanel(canvas, "PainelDirecao", palette::kPanel, 18);
    Rect(*panel)->SetAnchored({0.5f, 0.5f}, {0, 0}, {980, 520});
    Transform* p = &panel->transform();
    Text* title = CreateText(p, "Titulo", "Direção", 34, TextAnchor::MiddleLeft, palette::kAccent);
    Rect(*title)->SetAnchored({0, 0}, {30, 16}, {500, 50}, {0, 0});

    // Both settings components go on the owner because the panel is inactive while closed, and
    // components on it would not run then. This way the choices can take effect without the panel
    // ever being opened.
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
    // The settings get both gear selectors, so that the gearbox choice can show one and hide the
    // other; they must already exist when this function is called.
    settings->autoSelectorUI = autoUI;
    settings->manualSelectorUI = manualUI;

    Button* close = kit::PlaceButton(p, "FecharDirecao", "Fechar", palette::kBlue, {1, 1},
                                     {-24, -24}, {200, 64}, kButtonFont);
    // The switch sits on the panel it shows and hides. The open button can still reach it while
    // the panel is inactive, since the click calls Show directly.
    auto* sw = panel->AddComponent<PanelSwitch>();
    BindClick(open, sw, [](PanelSwitch& s) { s.Show(true); });
    BindClick(close, sw, [](PanelSwitch& s) { s.Show(false); });
    panel->SetActive(false);
}

// A filled bar: a dark track with an amber fill ("Preenchimento") whose fillAmount shows a share.
Image* MakeBar(Transform* parent, const char* name, Vector2 position, Vector2 size, Color fill) {
    GameObject* track =
        kit::PlacePanel(parent, name, {0.02f, 0.03f, 0.05f, 0.9f}, 4, {0, 0}, position, size);
    track->GetComponent<Image>()->raycastTarget = false;
    GameObject* bar = CreatePanel(&track->transform(), "Preenchimento", fill, 4);
    Image* image = bar->GetComponent<Image>();
    image->raycastTarget = false;
    image->fillAmount = 0;
    // The caller gets the fill and not the track, because a reading is shown by setting the fill's
    // fillAmount from 0 (empty) to 1 (full).
    return image;
}

// The instrument cluster at the bottom, left of centre: speed, gear, engine speed, fuel and the
// speed-limit sign (hidden until a limit applies).
void BuildCluster(Transform* parent) {
    GameObject* panel = kit::PlacePanel(parent, "PainelInstrumentos", {0.05f, 0.06f, 0.09f, 0.82f},
                                        16, {0.5f, 1}, {0, 0}, {300, 124});
    RectTransform* rt = Rect(*panel);
    // Moving the pivot to the bottom right corner makes the position that of this corner: 10 left
    // of the screen's centre and 24 above the bottom. The panel of 300 then covers 310 to 10 left
    // of centre, whatever the screen width.
    rt->pivot = {1, 1};
    rt->anchoredPosition = {-10, -24};
    panel->GetComponent<Image>()->raycastTarget = false;
    Transform* p = &panel->transform();
    auto* cluster = panel->AddComponent<PainelInstrumentos>();

    // The readings form a column from 84 to 290. The limit sign takes 10 to 74 on its left, and
    // the gear box (234 + 56), the bars (84 + 206) and the fuel text (196 + 94) all end at 290, so
    // a change of one width should keep that edge.
    Text* speed = kit::PlaceLabel(p, "Velocimetro", "0 km/h", 34, {84, 4}, {146, 48});
    speed->bold = true;
    cluster->velocimetro = speed;
    GameObject* gearBox =
        kit::PlacePanel(p, "CaixaMarcha", palette::kCard, 8, {0, 0}, {234, 8}, {56, 44});
    gearBox->GetComponent<Image>()->raycastTarget = false;
    Text* gear = CreateText(&gearBox->transform(), "Marcha", "N", 28, TextAnchor::MiddleCenter,
                            palette::kAccent);
    gear->bold = true;
    cluster->marcha = gear;
    cluster->barraRotacao = MakeBar(p, "BarraRotacao", {84, 56}, {206, 10}, palette::kAccent);
    cluster->rotacao = kit::PlaceLabel(p, "Rotacao", "0 rpm", 19, {84, 68}, {112, 28},
                                       TextAnchor::MiddleLeft, palette::kMuted);
    cluster->combustivel = kit::PlaceLabel(p, "Combustivel", "0 L", 19, {196, 68}, {94, 28},
                                           TextAnchor::MiddleRight, palette::kMuted);
    cluster->barraCombustivel =
        MakeBar(p, "BarraCombustivel", {84, 100}, {206, 10}, {0.30f, 0.80f, 0.40f, 1});

    // The limit sign: a white disc in a red ring with the limit in black.
    GameObject* sign = kit::PlacePanel(p, "LimiteVelocidade", {0.85f, 0.1f, 0.1f, 1}, 32, {0, 0.5f},
                                       {10, 0}, {64, 64});
    sign->GetComponent<Image>()->raycastTarget = false;
    GameObject* face = CreatePanel(&sign->transform(), "Placa", Color::White(), 25);
    // The face of 50 centred on the sign of 64 leaves a red ring 7 wide. The corner radii, 25 and
    // 32, are half of each side, so both are round.
    Rect(*face)->SetAnchored({0.5f, 0.5f}, {0, 0}, {50, 50});
    face->GetComponent<Image>()->raycastTarget = false;
    Text* limit = CreateText(&face->transform(), "Valor", "", 24, TextAnchor::MiddleCenter,
                             {0.05f, 0.05f, 0.05f, 1});
    limit->bold = true;
    cluster->placaLimite = sign;
    sign->SetActive(false);
}

}  // namespace

// Returns the rig already in the world, even an inactive one, and builds one only if there is
// none. A scene may therefore call this before AddDrivingHud, which calls it too, without getting
// a second camera and audio listener.
VehicleCameraController* AddVehicleCamera(World& world) {
    if (auto* existing = world.FindObjectOfType<VehicleCameraController>(true)) return existing;
    GameObject* rig = world.CreateObject("CameraVeiculo");
    GameObject* eye = world.CreateObject("MainCamera", &rig->transform());
    eye->tag = std::string(names::kMainCamera);
    auto* cam = eye->AddComponent<Camera>();
    cam->farClipPlane = 4000;  // the highways run for kilometres
    cam->nearClipPlane = 0.1f;  // the cab's roof lining is a hand above the driver's eyes
    eye->AddComponent<AudioListener>();
    auto* controller = rig->AddComponent<VehicleCameraController>();
    // From the driver's seat the cab's outside (roof, walls, the driver's own body) is hidden.
    controller->attachTo.occludedLayer = 1u << content::kVehicleShellLayer;
    controller->audioMixer = &AudioSystem::Of(world).mixer();
    auto* finder = rig->AddComponent<BuscarCameraMainAtiva>();
    // The lookup is done once, here, and gives null when the world has no such manager yet; a
    // manager created later is not picked up by this code.
    finder->gpuInstancing = world.FindObjectOfType<GpuInstancingManager>(true);
    return controller;
}

// The canvas gets three layers in drawing order: the drag area, the root with the controls, and
// the settings panel. Order matters in the body too, because the gear selectors and MobileButtons
// must exist before the code that binds to them.
void AddDrivingHud(World& world, Transform* canvas) {
    VehicleCameraController* camera = AddVehicleCamera(world);

    // The cameras' drag area lies under every control, so a drag anywhere else looks around.
    GameObject* area = CreatePanel(canvas, "AreaCamera", Color::Clear(), 0);
    kit::FillWindow(*area);
    area->transform().SetAsFirstSibling();
    auto* pad = area->AddComponent<Touchpad>();
    // Both camera modes read the same pad, so a drag works the same way whichever of the two is in
    // use.
    camera->mouseOrbit.orbitArea = pad;
    camera->attachTo.orbitArea = pad;

    GameObject* root = world.CreateObject("ControlesMoveis", canvas);
    Rect(*root)->SetStretch();
    root->AddComponent<CanvasGroup>();  // hidden while a panel has the screen
    Transform* c = &root->transform();

    auto* buttons = root->AddComponent<MobileButtons>();
    const Vector2 bottomLeft{0, 1}, bottomRight{1, 1}, topRight{1, 0};
    // The steering buttons, the wheel and the joystick all occupy the bottom left corner: the
    // buttons cover 40 to 320, the wheel 40 to 310 and the joystick 40 to 280. None is hidden
    // here, so the code that applies the controller type has to leave just one kind visible.
    buttons->leftButton = MakeHold(c, "SteerLeft", "◀", DriveInput::SteerLeft, kControl, bottomLeft,
                                   {40, -kBottom}, {130, 130});
    buttons->rightButton = MakeHold(c, "SteerRight", "▶", DriveInput::SteerRight, kControl,
                                    bottomLeft, {190, -kBottom}, {130, 130});
    buttons->steeringWheel = MakeWheel(c);
    buttons->joystick = MakeJoystick(c);
    buttons->gasButton = MakeHold(c, "Gas", "Acelerar", DriveInput::Throttle, kGas, bottomRight,
                                  {-30, -kBottom}, {130, 210});
    // This pedal has the same place and size as the plain one, so the two must not be shown
    // together; it starts hidden and the plain pedal is the default.
    buttons->gradualGasButton = MakeHold(c, "GasGradual", "Acelerar", DriveInput::Throttle, kGas,
                                         bottomRight, {-30, -kBottom}, {130, 210});
    buttons->gradualGasButton->sensitivity = 1.5f;  // eases to full throttle in 2/3 s
    buttons->gradualGasButton->gameObject().SetActive(false);
    buttons->brakeButton = MakeHold(c, "Brake", "Frear", DriveInput::Brake, kBrake, bottomRight,
                                    {-180, -kBottom}, {140, 150});
    buttons->NOSButton = MakeHold(c, "NOS", "Nitro", DriveInput::Boost, kControl, bottomRight,
                                  {-340, -kBottom}, {120, 110});
    // A second boost button in the same place lets the wheel layout show its own without touching
    // the first.
    buttons->NOSButtonSteeringWheel = MakeHold(c, "NOSVolante", "Nitro", DriveInput::Boost,
                                               kControl, bottomRight, {-340, -kBottom}, {120, 110});
    buttons->NOSButtonSteeringWheel->gameObject().SetActive(false);  // the wheel layout shows it
    // The boost button reaches up to 30 + 110 = 140 from the bottom and the horn starts at 30 +
    // 130 = 160, which leaves 20 between them.
    buttons->hornButton = MakeHold(c, "Horn", "Buzina", DriveInput::Boost, kControl, bottomRight,
                                   {-340, -kBottom - 130}, {120, 90});
    // The horn is read by MobileButtons only: keep it out of the controls hub's boost sum.
    buttons->hornButton->input = DriveInput::Handbrake;

    // The gear buttons cover 30 to 110 from the right edge, so an offset of 130 puts this column
    // 20 to their left. Rows are 80 apart for a height of 70, the same steps as the gears.
    Button* park = kit::PlaceButton(c, "ToggleParkBrake", "Freio de mão", kControl, topRight,
                                    {-130, 110}, {170, 70}, 22);
    Button* engineBrake = kit::PlaceButton(c, "ToggleEngineBrake", "Freio motor", kControl,
                                           topRight, {-130, 190}, {170, 70}, 22);
    buttons->parkBrake = park;
    buttons->engineBrakeButton = engineBrake;
    // Released, the two brakes keep the controls' colour: their white labels stay readable.
    buttons->inactiveColor = buttons->inactiveColor1 = kControl;
    BindClick(park, buttons, [](MobileButtons& b) { b.ToggleParkBrake(); });
    BindClick(engineBrake, buttons, [](MobileButtons& b) { b.ToggleEngineBrake(); });

    // Automatic gearbox: D / N / R; manual: shift up and down.
    GameObject* autoUI = world.CreateObject("SeletorAutomatico", c);
    Rect(*autoUI)->SetStretch();
    GameObject* manualUI = world.CreateObject("SeletorManual", c);
    Rect(*manualUI)->SetStretch();
    auto* gears = root->AddComponent<GearButtonSelector>();
    // Each row gives a button's object name, label, height on screen, the MobileButtons method it
    // calls and the GearButtonSelector field that receives it. A new gear needs a row here and a
    // field there.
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
        // The method pointer is copied into the lambda because the table is local to this
        // function, while the click comes long after it has returned.
        BindClick(b, buttons, [op = g.op](MobileButtons& m) { (m.*op)(); });
        *g.slot = {b, kit::ButtonLabel(*b)};
    }
    // The shift buttons take the places of D and N, which is why only one of the two selectors may
    // be active at a time.
    Button* up = kit::PlaceButton(&manualUI->transform(), "GearShiftUp", "+", kControl, topRight,
                                  {-30, 110}, {80, 70}, 34);
    Button* down = kit::PlaceButton(&manualUI->transform(), "GearShiftDown", "−", kControl,
                                    topRight, {-30, 190}, {80, 70}, 34);
    // The vehicle is looked up at each press and not stored, so the buttons follow a change of
    // vehicle; with no active player vehicle a press does nothing. The call goes straight to the
    // vehicle, and MobileButtons serves only to reach the world.
    BindClick(up, buttons, [](MobileButtons& m) {
        if (auto* v = VehicleSceneManager::ActivePlayerVehicle(m.world())) v->GearShiftUp();
    });
    BindClick(down, buttons, [](MobileButtons& m) {
        if (auto* v = VehicleSceneManager::ActivePlayerVehicle(m.world())) v->GearShiftDown();
    });
    // The automatic selector is the one visible at first; the settings hold both and can swap
    // them.
    manualUI->SetActive(false);

    Button* exit = kit::PlaceButton(c, "Exit", "Sair", kGrey, bottomRight, {-480, -kBottom},
                                    {130, 70}, kButtonFont);
    buttons->exitButton = &exit->gameObject();
    // Exit starts hidden, as does the beacon button below; MobileButtons holds both, so it can
    // show them when they apply.
    exit->gameObject().SetActive(false);
    Button* beacon =
        kit::PlaceButton(c, "Giroflex", "Giroflex", kControl, topRight, {-130, 270}, {170, 70}, 22);
    buttons->btnGiroflex = beacon;
    beacon->gameObject().SetActive(false);

    // This button covers 108 to 268 from the right edge and the settings button starts at 280, so
    // a wider one would run into it.
    Button* next = kit::PlaceButton(c, "NextCameraMode", "Câmera", kGrey, topRight, {-108, 20},
                                    {160, 64}, kButtonFont);
    BindClick(next, camera, [](VehicleCameraController& v) { v.NextCameraMode(); });

    // Called after the root was added to the canvas, so the settings panel draws above the
    // controls, and after both gear selectors were made, since it stores them.
    BuildSettings(canvas, root, autoUI, manualUI);
    BuildCluster(c);
    AddVehicleButtons(world, c);  // lamps, indicators, engine, trailer: nothing needs a key

    // Room for the HUD buttons other screens add (a ride's screen, ...): a row at the right,
    // under the gear selector, clear of every other control.
    GameObject* extras = world.CreateObject("BotoesExtras", c);
    // The lowest gear button ends at 270 + 70 = 340, so the row starts 20 below it. Anchor and
    // pivot are both the top right corner, so the row's width extends to the left.
    Rect(*extras)->SetAnchored(topRight, {-30, 360}, {480, 70}, topRight);
    auto* row = extras->AddComponent<LayoutGroup>();
    row->horizontalLayout = true;
    row->padding = 0;
    // The width of 480 limits what fits: three buttons of 150 need 450 plus two gaps of 12, which
    // is 474.
    row->spacing = 12;
}

}  // namespace boleia
