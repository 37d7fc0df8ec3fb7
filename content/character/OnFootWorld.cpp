// Builds the on-foot world pieces and their HUD, and the walk-to command.
#include "content/character/OnFootWorld.h"

#include <cmath>
#include <memory>

#include "character/CharacterControl.h"
#include "character/EnterExit.h"
#include "character/Footsteps.h"
#include "character/FreeCam.h"
#include "character/InputMobile.h"
#include "character/ModoDrone.h"
#include "character/NavAreas.h"
#include "character/PlayerAnimation.h"
#include "character/SceneBehaviours.h"
#include "character/hands.h"
#include "content/character/CharacterModel.h"
#include "content/kit/SceneKit.h"
#include "content/kit/UiKit.h"
#include "content/vehicles/VehicleModels.h"
#include "controls/MobileButtons.h"
#include "controls/ScreenshotTaker.h"
#include "controls/VehicleCameraController.h"
#include "core/GameNames.h"
#include "customization/CharacterSkinManager.h"
#include "jobs/DepotYard.h"
#include "platform/audio/audio.h"
#include "platform/audio/sound_bank.h"
#include "platform/automation/command_table.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "replication/TruckSpawner.h"

namespace boleia::content {

namespace {

// The fourth number is opacity; these panels let some of the scene show through.
constexpr Color kControl{0.10f, 0.12f, 0.16f, 0.72f};
constexpr Color kGrey{0.3f, 0.32f, 0.36f, 0.9f};
constexpr Color kGreen{0.1f, 0.62f, 0.28f, 0.92f};

// [SECTION] The walker
GameObject* BuildWalker(World& world) {
    // Builds the player's person with its camera, sounds and input. The tag is how walk-to finds
    // it, and the layer is what the building boxes collide with and what walk-to's ground ray
    // ignores.
    GameObject* walker = world.CreateObject("Personagem");
    walker->tag = "Player";
    walker->layer = kPlayerLayer;
    auto* cc = walker->AddComponent<CharacterController>();
    cc->radius = 0.3f;
    cc->height = 1.8f;
    // Half the height, so the capsule's bottom sits at the object's origin, where the model's feet
    // are. The 1.76 m model fits inside its 1.8 m.
    cc->center = {0, 0.9f, 0};
    cc->stepOffset = 0.35f;
    auto* control = walker->AddComponent<CharacterControl>();
    control->characterController = cc;
    // A person's pace: the behaviour's defaults are a sprinter's.
    control->walkingSpeed = 2.2f;
    control->runningSpeed = 5.5f;
    control->crouchSpeed = 1.2f;
    control->thirdPerson = true;
    control->orbitDistance = 3.6f;
    control->orbitHeight = 1.1f;
    // The camera orbits the walker's own transform, so the pivot moves along without further code.
    control->cameraPivot = &walker->transform();

    GameObject* model = BuildCharacterModel(world, &walker->transform(), "Modelo",
                                            CharacterVariant(0), kPlayerLayer);
    // The skin manager needs both a renderer and a first material to go back to. When either is
    // missing the walker simply goes without one and keeps its generated picture.
    if (MeshRenderer* body = CharacterBodyRenderer(*model);
        body && !body->sharedMaterials.empty()) {
        auto* skin = walker->AddComponent<CharacterSkinManager>();  // the player's own picture
        skin->targetRenderer = body;
        skin->originalMaterial = body->sharedMaterials.front();
    }
    GameObject* eye = world.CreateObject("Camera", &walker->transform());
    eye->tag = std::string(names::kMainCamera);
    auto* cam = eye->AddComponent<Camera>();
    cam->farClipPlane = 4000;
    cam->nearClipPlane = 0.1f;
    cam->cullingMask &= ~(1u << 31);  // not the minimap's route ribbon
    eye->AddComponent<AudioListener>();
    control->playerCamera = cam;

    auto* anim = walker->AddComponent<PlayerAnimation>();
    // The Animator sits on the model's root, a child of the walker, so it has to be handed over;
    // looking on the walker itself would not find it.
    anim->animator = model->GetComponent<Animator>();
    anim->controller = control;

    GameObject* feet = world.CreateObject("Passos", &walker->transform());
    auto* source = feet->AddComponent<AudioSource>();
    // Playback is left to Footsteps, which is given this source; starting by itself would sound a
    // step as soon as the walker appears.
    source->playOnAwake = false;
    source->spatialBlend = 1;
    auto* steps = feet->AddComponent<Footsteps>();
    steps->footstep_sound = source;
    steps->characterControl = cc;
    steps->control = control;
    steps->step_Distance = 0.5f;
    for (int i = 0; i < SoundBank::kFootstepVariants; ++i)
        steps->footstep_clip.push_back(SoundBank::Footstep(i));
    // The look area and joystick are still unset here. AddOnFootWorld fills them in once it has
    // made the on-foot controls.
    walker->AddComponent<InputMobile>()->fps = control;
    return walker;
}

// [SECTION] HUD pieces
Joystick* MakeJoystick(Transform* parent, const char* name) {
    // Screen y grows downwards, so the anchor {0, 1} is the bottom left corner, and the offset
    // {40, -30} moves the stick right and up from it.
    GameObject* area = kit::PlacePanel(parent, name, kControl, 120, {0, 1}, {40, -30}, {240, 240});
    GameObject* knob = CreatePanel(&area->transform(), "Knob", {0.85f, 0.85f, 0.85f, 0.9f}, 40);
    Rect(*knob)->SetAnchored({0.5f, 0.5f}, {0, 0}, {80, 80});
    // The knob lies over the area that carries the Joystick. If it caught touches itself, a press
    // in the middle would not reach the stick.
    knob->GetComponent<Image>()->raycastTarget = false;
    auto* stick = area->AddComponent<Joystick>();
    stick->knob = Rect(*knob);
    return stick;
}

// An invisible panel over its whole parent that turns drags into looking around.
TouchLookArea* MakeLookArea(Transform* parent, const char* name) {
    GameObject* area = CreatePanel(parent, name, Color::Clear(), 0);
    Rect(*area)->SetStretch();
    // As first sibling it lies beneath the other controls, so buttons and the stick get their
    // touches first, whatever order they are created in.
    area->transform().SetAsFirstSibling();
    return area->AddComponent<TouchLookArea>();
}

// Stretching the group over the canvas makes anchors inside it count from the screen's corners,
// and lets the whole set be shown or hidden with one SetActive.
GameObject* ControlsRoot(World& world, Transform* canvas, const char* name) {
    GameObject* root = world.CreateObject(name, canvas);
    Rect(*root)->SetStretch();
    return root;
}

// [SECTION] City building colliders: one box per building block, on their own layer, which
// only the walker's capsule bumps into (the trucks' roads never reach them).
void AddBuildingColliders(World& world) {
    // The usual path is tried first. Otherwise the roots are searched for a direct child of that
    // name, and with no cities at all there is nothing to do.
    GameObject* cities = world.Find("Mapa/Cities");
    if (!cities) {
        for (GameObject* root : world.RootObjects())
            if (Transform* t = root->transform().Find("Cities")) cities = &t->gameObject();
    }
    if (!cities) return;
    GameObject* holder = world.CreateObject("ColisoresPredios");
    int count = 0;
    // Inactive objects are included because buildings far from a camera are hidden, and they need
    // their boxes too.
    for (MeshRenderer* r : cities->GetComponentsInChildren<MeshRenderer>(true)) {
        // A test for the start of the name: "Building_3" passes, while "OldBuilding" does not.
        if (r->gameObject().name.rfind("Building", 0) != 0) continue;
        Bounds b = r->worldBounds();
        // A renderer with no width would give a box without volume.
        if (b.extents.x <= 0) continue;
        // The boxes hang under their own holder and not under the buildings, so hiding a city's
        // buildings leaves their colliders in place.
        GameObject* box = kit::ChildAtWorld(&holder->transform(), r->gameObject().name, b.center);
        box->layer = kBuildingLayer;
        // Extents are half sizes, so 5 becomes a box 10 wide. World bounds follow the world's
        // axes, which means a building standing at an angle gets a box somewhat larger than
        // itself.
        box->AddComponent<BoxCollider>()->size = b.extents * 2.f;
        ++count;
    }
    // Collision is switched off between the building layer and every layer but the player's, its
    // own included. This is a rule between layers, so it also holds for objects created later.
    for (int layer = 0; layer < 32; ++layer)
        if (layer != kPlayerLayer) Physics::IgnoreLayerCollision(kBuildingLayer, layer, true);
    Log::Info("[ONFOOT] " + std::to_string(count) + " building colliders");
}

// [SECTION] Wandering people, two per city near its centre, with the city's buildings: shown
// (and walking) only while a camera is near, as the buildings are.
void AddWanderers(World& world) {
    GameObject* cities = nullptr;
    for (GameObject* root : world.RootObjects())
        if (Transform* t = root->transform().Find("Cities")) cities = &t->gameObject();
    if (!cities) return;
    // Looks 0 and 1 belong to the player and the driver. The counter runs on through the cities
    // and CharacterVariant wraps it, so the fourth person, asking for 5, gets look 0.
    int variant = 2;
    for (Transform* city : cities->transform().children()) {
        Transform* group = city->Find("Buildings");
        // A city without a "Buildings" group gets nobody, since that group is what shows and hides
        // the people.
        if (!group) continue;
        for (int i = 0; i < 2; ++i) {
            // The two start at x -4 and +4 from the city's centre, so they don't stand inside each
            // other.
            Vector3 at = city->position() + Vector3(8.f * float(i) - 4, 0.05f, 3);
            GameObject* person = kit::ChildAtWorld(
                group, "Pedestre_" + city->gameObject().name + "_" + std::to_string(i), at);
            GameObject* model = BuildCharacterModel(world, &person->transform(), "Modelo",
                                                    CharacterVariant(variant++));
            auto* agent = person->AddComponent<NavMeshAgent>();
            agent->speed = 1.3f;
            auto* wander = person->AddComponent<RandomMovement>();
            wander->agent = agent;
            wander->range = 25;
            // Wandering is measured from the city and not from the person, which keeps them from
            // drifting away over time.
            wander->centrePoint = city;
            auto* anim = model->GetComponent<Animator>();
            // The model comes with Idle set; leaving it on would keep two clips asked for at once.
            anim->SetBool("Idle", false);
            anim->SetBool("Walk", true);
        }
    }
}

// [SECTION] Depot signs: a turning sign on a mast over each depot's entrance, a board that
// always faces the camera under it, and a spinning wheel emblem on the sign.
void AddDepotSigns(World& world) {
    Transform* depots = nullptr;
    for (GameObject* root : world.RootObjects())
        if (Transform* t = root->transform().Find("Depots")) depots = t;
    if (!depots) return;
    // Meshes and materials are made once, before the loop, and shared by the signs of all depots.
    auto box = MeshBuilder::Box(Vector3(1));
    auto disc = MeshBuilder::Cylinder(1, 1, 20);
    auto orange = kit::Paint("PlacaDeposito", {0.98f, 0.55f, 0.08f, 1}, 0.4f);
    auto white = kit::Paint("PlacaBranca", {0.95f, 0.95f, 0.93f, 1}, 0.3f);
    auto dark = kit::Paint("Emblema", {0.12f, 0.12f, 0.14f, 1}, 0.5f, 0.4f);
    for (Transform* depot : depots->children()) {
        auto* yard = depot->GetComponent<DepotYard>();
        // A depot with a yard has its signs over the yard's start point; one without falls back to
        // its own position.
        Vector3 at = yard ? yard->start : depot->position();
        GameObject* sign = kit::ChildAtWorld(depot, "PlacaGiratoria", at + Vector3(0, 9, 0));
        auto* spin = sign->AddComponent<Rotation>();
        spin->axis = Rotation::Axis::Y;
        spin->rotationSpeed = 40;
        kit::AddBox(&sign->transform(), "Painel", box, {3.2f, 1.4f, 0.2f}, {0, 0, 0}, orange);
        GameObject* wheel =
            kit::AddPart(&sign->transform(), "Emblema", disc, {dark}, {0, 0, -0.14f});
        // A cylinder stands along y, so a quarter turn about x lays its flat side parallel to the
        // panel. The -0.14 puts it just beyond the panel's half thickness of 0.1.
        wheel->transform().SetLocalEulerAngles({90, 0, 0});
        wheel->transform().localScale = {0.5f, 0.05f, 0.5f};
        // The spinning part is a child of its own, so its turning doesn't disturb the quarter turn
        // set on the disc. It inherits the disc's scale: the spoke's 1.6 x 1.2 x 0.2 comes out as
        // 0.8 x 0.06 x 0.1.
        GameObject* spinner = kit::ChildAtLocal(&wheel->transform(), "Raios");
        spinner->AddComponent<CDRotation>()->speed = 120;
        kit::AddBox(&spinner->transform(), "Raio", box, {1.6f, 1.2f, 0.2f}, {0, 0.2f, 0}, white);
        GameObject* board = kit::ChildAtWorld(depot, "QuadroDeposito", at + Vector3(0, 6.6f, 0));
        auto* face = board->AddComponent<Billboard>();
        // With x and z locked, the board turns about the vertical only and stays upright when the
        // camera is above or below it.
        face->lockX = true;
        face->lockZ = true;
        kit::AddBox(&board->transform(), "Quadro", box, {1.8f, 0.8f, 0.05f}, {0, 0, 0}, white);
    }
}

}  // namespace

// Expects the vehicle camera, the driving HUD and the screenshot taker to be in the world already,
// because they are looked up here once. Pieces that are missing are skipped or left unset. The
// walker and its controls are built active, wired together, and switched off near the end.
void AddOnFootWorld(World& world, Transform* canvas) {
    GameObject* walker = BuildWalker(world);
    auto* control = walker->GetComponent<CharacterControl>();
    auto* input = walker->GetComponent<InputMobile>();
    auto* dance = walker->GetComponent<PlayerAnimation>();

    // [SECTION] On-foot controls: stick, look area, jump, run, dance, camera, enter.
    GameObject* foot = ControlsRoot(world, canvas, "ControlesAPe");
    Transform* f = &foot->transform();
    input->TouchField = MakeLookArea(f, "AreaOlhar");
    input->joyStick = MakeJoystick(f, "JoystickAPe");
    // With y growing downwards these are the bottom right and top right corners, so offsets from
    // them are mostly negative in x.
    const Vector2 br{1, 1}, tr{1, 0};
    // A row per button. The action is a plain function pointer, which a lambda without captures
    // converts to.
    struct Op {
        const char* name;
        const char* label;
        Vector2 anchor, at, size;
        void (*run)(CharacterControl&);
    } ops[] = {
        {"Jump", "Pular", br, {-40, -40}, {150, 150}, [](CharacterControl& c) { c.Jump(); }},
        {"Run", "Correr", br, {-210, -40}, {130, 90}, [](CharacterControl& c) { c.Run(); }},
        {"Walk", "Andar", br, {-210, -140}, {130, 70}, [](CharacterControl& c) { c.Walk(); }},
        {"Crouch", "Agachar", br, {-360, -40}, {130, 70}, [](CharacterControl& c) { c.Crouch(); }},
        {"Stand", "Levantar", br, {-360, -120}, {130, 70}, [](CharacterControl& c) { c.Stand(); }},
        {"ToggleCameraMode",
         "Câmera",
         tr,
         {-108, 20},
         {160, 64},
         [](CharacterControl& c) { c.ToggleCameraMode(); }},
    };
    for (const Op& op : ops) {
        Button* b = kit::PlaceButton(f, op.name, op.label, kControl, op.anchor, op.at, op.size, 24);
        // The pointer is copied into the handler because `ops` is gone when this function returns,
        // long before the first click.
        BindClick(b, control, [run = op.run](CharacterControl& c) { run(c); });
    }
    Button* danceButton =
        kit::PlaceButton(f, "Dance", "Dançar", kControl, br, {-40, -210}, {150, 70}, 24);
    // Dancing belongs to PlayerAnimation and not to CharacterControl, so this button can't be a
    // row of the table above.
    BindClick(danceButton, dance, [](PlayerAnimation& p) { p.Dance(); });
    Button* enter =
        kit::PlaceButton(f, "Enter", "Entrar", kGreen, {0.5f, 1}, {0, -40}, {200, 80}, 28);
    // Hidden at first; EnterExit holds the object in buttonEnter and can show it when there is
    // something to enter.
    enter->gameObject().SetActive(false);

    // [SECTION] The door.
    auto* door = world.CreateObject("EntrarSair")->AddComponent<EnterExit>();
    door->Player = walker;
    door->buttonEnter = &enter->gameObject();
    BindClick(enter, door, [](EnterExit& e) { e.Enter(); });
    if (auto* rig = world.FindObjectOfType<VehicleCameraController>(true))
        door->cameraVeiculo = &rig->gameObject();
    // Stays null when the canvas has no driving controls. The uses below test for that, and the
    // toggle's Ref is simply empty.
    GameObject* driving = nullptr;
    if (Transform* t = canvas->Find("ControlesMoveis")) driving = &t->gameObject();
    if (driving) door->driveControls.push_back(driving);
    door->footControls.push_back(foot);
    // Each link may be missing, and then the exit button is left without this handler and the rest
    // goes on.
    if (auto* buttons = world.FindObjectOfType<MobileButtons>(true))
        if (GameObject* exit = buttons->exitButton.get())
            if (auto* b = exit->GetComponent<Button>())
                BindClick(b, door, [](EnterExit& e) { e.Exit(); });

    // [SECTION] Photo mode: the flying camera and its controls.
    GameObject* pivot = world.CreateObject("PivotDrone");
    GameObject* drone = world.CreateObject("CameraDrone");
    drone->tag = std::string(names::kMainCamera);
    auto* droneCam = drone->AddComponent<Camera>();
    droneCam->farClipPlane = 4000;
    droneCam->depth = 5;
    // The same layer is left out as for the walker's camera.
    droneCam->cullingMask &= ~(1u << 31);
    auto* free = drone->AddComponent<FreeCam>();
    free->cam = droneCam;
    // The pivot is a root object. That lets the toggle write a world position straight into its
    // localPosition.
    free->pivotCam = &pivot->transform();
    GameObject* photo = ControlsRoot(world, canvas, "ControlesFoto");
    Transform* p = &photo->transform();
    free->TouchField = MakeLookArea(p, "AreaFoto");
    free->joystick = MakeJoystick(p, "JoystickFoto");
    // The rows sit 80 apart with buttons 64 high, which leaves gaps of 16. A wider field of view
    // makes things look smaller, so IncreaseFov carries the minus sign.
    struct CamOp {
        const char* name;
        const char* label;
        float y;
        void (*run)(FreeCam&);
    } camOps[] = {
        {"IncreaseFov", "Zoom −", 110, [](FreeCam& c) { c.IncreaseFov(); }},
        {"DecreaseFov", "Zoom +", 190, [](FreeCam& c) { c.DecreaseFov(); }},
        {"RotateZPositive", "Girar ⟲", 270, [](FreeCam& c) { c.RotateZPositive(); }},
        {"RotateZNegative", "Girar ⟳", 350, [](FreeCam& c) { c.RotateZNegative(); }},
        {"ResetRotationZ", "Nivelar", 430, [](FreeCam& c) { c.ResetRotationZ(); }},
    };
    for (const CamOp& op : camOps) {
        Button* b =
            kit::PlaceButton(p, op.name, op.label, kControl, tr, {-30, op.y}, {170, 64}, 22);
        BindClick(b, free, [run = op.run](FreeCam& c) { run(c); });
    }
    GameObject* tip = kit::PlacePanel(p, "DicaFoto", kControl, 12, {0.5f, 1}, {0, -40}, {360, 48});
    Text* hint = CreateText(&tip->transform(), "Text", "Modo foto: P tira a foto", 22);
    Rect(*hint)->SetStretch();
    // Photo controls and flying camera start switched off and from then on follow the mode flag in
    // the toggle.
    photo->SetActive(false);
    drone->SetActive(false);

    auto* modo = world.CreateObject("ModoDrone")->AddComponent<ModoDrone>();
    modo->cameraVeiculo = door->cameraVeiculo;
    modo->personagem = walker;
    if (auto* shots = world.FindObjectOfType<ScreenshotTaker>(true)) {
        modo->screenshot = shots;
        auto* group = canvas->GetComponent<CanvasGroup>();
        // An existing CanvasGroup is reused, so the canvas doesn't end up with two of them. Being
        // on the whole canvas, it covers the driving, on-foot and photo controls together.
        shots->hud = group ? group : canvas->gameObject().AddComponent<CanvasGroup>();
    }
    // The photo button: the mode itself, then what the screen shows. Entering puts the flying
    // camera where the view was; leaving brings back the controls that were on.
    struct PhotoState {
        std::vector<Ref<GameObject>> hidden;
    };
    // The toggle is copied into three buttons, and the shared pointer gives the copies one list.
    // Photo mode can be entered with one button and left with another, and the right controls
    // still come back.
    auto state = std::make_shared<PhotoState>();
    // The objects are held through Refs and tested before use, since a click may come after one of
    // them has been destroyed.
    auto toggle = [state, drone = Ref<GameObject>(drone), photo = Ref<GameObject>(photo),
                   free = Ref<FreeCam>(free), pivot = Ref<GameObject>(pivot),
                   driving = Ref<GameObject>(driving), foot = Ref<GameObject>(foot)](ModoDrone& m) {
        // The flag still tells the old mode here, so false means photo mode is about to start. The
        // current view has to be found before the switch below.
        if (!m.modoFotoAtivo) {
            Transform* view = nullptr;
            // Looks for the active main camera other than the drone's, which has the same tag. If
            // several match, the last one found counts.
            for (Camera* c : m.world().FindObjectsOfType<Camera>())
                if (c->CompareTag("MainCamera") && c->gameObject().activeInHierarchy() &&
                    &c->gameObject() != drone.get())
                    view = &c->transform();
            if (view && pivot && free) {
                pivot->transform().localPosition = view->position();
                Vector3 e = view->eulerAngles();
                // Brings the pitch into -180..180: a camera looking slightly up may report 350,
                // which becomes -10. Without this, limits on the pitch would see a huge angle.
                free->rotationX = std::remainder(e.x, 360.f);
                free->rotationY = e.y;
                free->rotationZ = 0;
            }
        }
        // The switch itself. From here on the flag tells the new mode, and the code below sets the
        // screen by it.
        m.EntrarSairModoFoto();
        if (m.modoFotoAtivo) {
            state->hidden.clear();
            // Only controls that are showing are noted and hidden. Someone who was driving thus
            // gets the driving controls back and not the on-foot ones as well.
            for (const Ref<GameObject>& g : {driving, foot})
                if (g && g->activeSelf()) {
                    state->hidden.push_back(g);
                    g->SetActive(false);
                }
        } else {
            for (Ref<GameObject>& g : state->hidden)
                if (g) g->SetActive(true);
            state->hidden.clear();
        }
        if (drone) drone->SetActive(m.modoFotoAtivo);
        if (photo) photo->SetActive(m.modoFotoAtivo);
    };
    // On the driving HUD, in the row kept for extra buttons.
    Transform* extras = canvas->Find("ControlesMoveis/BotoesExtras");
    // The button goes into the extras row if there is one, otherwise onto the driving controls,
    // and as a last resort onto the canvas.
    Button* photoDrive =
        kit::PlaceButton(extras ? extras : (driving ? &driving->transform() : canvas),
                         "EntrarSairModoFoto", "Foto", kGrey, tr, {-460, 20}, {120, 64}, 24);
    BindClick(photoDrive, modo, toggle);
    Button* photoFoot =
        kit::PlaceButton(f, "ModoFotoAPe", "Foto", kGrey, tr, {-30, 100}, {160, 64}, 24);
    BindClick(photoFoot, modo, toggle);
    Button* leave =
        kit::PlaceButton(p, "SairModoFoto", "Sair da foto", kGreen, tr, {-460, 20}, {200, 64}, 24);
    BindClick(leave, modo, toggle);
    // Play starts without anyone on foot. This comes after the wiring, and until the walker is
    // active again walk-to answers that nobody is on foot.
    foot->SetActive(false);
    walker->SetActive(false);

    AddBuildingColliders(world);
    AddWanderers(world);
    AddDepotSigns(world);
    // The spawn points' editor aid sits with the spawner (it draws nothing in the game).
    if (auto* spawner = world.FindObjectOfType<TruckSpawner>(true))
        spawner->gameObject().AddComponent<SpawnPointsGizmoDrawer>()->spawner = spawner;
}

// [SECTION] The cab's driver and hands
void AddCabDriver(GameObject& vehicleRoot) {
    World& world = vehicleRoot.world();
    Transform* driver = vehicleRoot.transform().Find("Driver");
    Transform* handsPoint = vehicleRoot.transform().Find("Hands");
    // Both points are needed, and the check comes before anything is destroyed, so a vehicle
    // lacking one keeps its blocks. Below, the child lists are copied first because destroying
    // objects can change the list being walked.
    if (!driver || !handsPoint) return;
    // The seated person replaces the stand-in blocks.
    for (Transform* child : std::vector<Transform*>(driver->children()))
        world.Destroy(&child->gameObject());
    GameObject* seated =
        BuildCharacterModel(world, driver, "Motorista", CharacterVariant(1), kVehicleShellLayer);
    seated->transform().SetAsFirstSibling();
    // The seated clip holds the hips 0.1 m above the model's origin, so with this 0.06 they end up
    // 0.16 m above the driver point.
    seated->transform().localPosition = {0, 0.06f, -0.05f};
    auto* anim = seated->GetComponent<Animator>();
    anim->SetBool("Idle", false);
    anim->SetBool("Sit", true);
    // Play goes straight to the seated state, so the driver isn't seen standing at first; the
    // bools set before it keep the Animator from asking for Idle again.
    anim->Play("Sit");

    // The hands in the cab view: the same person's arms, from the shoulders to the wheel.
    for (Transform* child : std::vector<Transform*>(handsPoint->children()))
        world.Destroy(&child->gameObject());
    // The arms get a different layer from the seated body, so a camera can show one without the
    // other.
    GameObject* arms =
        BuildCharacterModel(world, handsPoint, "Maos", CharacterVariant(1), kVehicleLayer, true);
    // The model's origin is at its feet, so the position set next takes off the shoulder height of
    // 1.42 m. The shoulders land 0.2 m above the Hands point and 0.48 m behind it, with the origin
    // 1.22 m below.
    arms->transform().SetAsFirstSibling();
    // Shoulders about 0.45 m behind the wheel and 0.2 m above its centre.
    arms->transform().localPosition = Vector3(0, 0.2f, -0.48f) - Vector3(0, 1.42f, 0);
    auto* armsAnim = arms->GetComponent<Animator>();
    armsAnim->SetBool("Idle", false);
    // Only this Animator's lists are emptied; the clips shared with other people are untouched.
    // The component itself has to stay, since it holds the arm limbs that the IK works on.
    armsAnim->states.clear();  // the arms follow the IK only
    armsAnim->transitions.clear();
    GameObject* grips = kit::ChildAtLocal(handsPoint, "Pegadas");
    Transform* g = &grips->transform();
    auto* h = arms->AddComponent<hands>();
    h->multiplicadorVolante = 450;
    const float rim = 0.23f;
    // Makes a grip on the wheel's rim, with the angle counted from the right side through the top:
    // 0 is (0.23, 0), 90 is (0, 0.23) and 180 is (-0.23, 0). Grips past 90 tilt the hand by 20
    // degrees one way, the rest the other way.
    auto point = [&](const char* name, float clockDeg) {
        float a = glm::radians(clockDeg);
        GameObject* o = kit::ChildAtLocal(g, name, {rim * std::cos(a), rim * std::sin(a), -0.02f});
        o->transform().SetLocalEulerAngles({-90, 0, clockDeg > 90 ? 20.f : -20.f});
        return &o->transform();
    };
    // The first grip is within reach: from the shoulder at (0.2, 0.2, -0.48) to (0.23, 0, -0.02)
    // is about 0.50 m, and the arm is 0.29 + 0.25 = 0.54 m long. Moving the shoulders back or
    // enlarging the rim uses up that margin quickly.
    h->rightIkTarget = point("R1", 0);
    h->rightIkTarget2 = point("R2", -40);
    h->rightIkTarget3 = point("R3", -80);
    h->rightIkTarget4 = point("R4", 50);
    h->rightIkTarget5 = point("R5", 90);
    // The left grips mirror the right ones, at 180 minus the right angle: -40 becomes 220 and 50
    // becomes 130. A change on one side needs its counterpart here.
    h->leftIkTarget = point("L1", 180);
    h->leftIkTarget2 = point("L2", 220);
    h->leftIkTarget3 = point("L3", 260);
    h->leftIkTarget4 = point("L4", 130);
    h->leftIkTarget5 = point("L5", 90);
    // The hints lie outside, below and behind the wheel, to draw the elbows down and outwards
    // instead of through the body.
    h->hintRight = &kit::ChildAtLocal(g, "DicaDireita", {0.45f, -0.25f, -0.3f})->transform();
    h->hintLeft = &kit::ChildAtLocal(g, "DicaEsquerda", {-0.45f, -0.25f, -0.3f})->transform();
}

// [SECTION] walk-to REF [S]
void RegisterOnFootCommands() {
    // The handler is called again and again while the walk lasts. The first call checks the words
    // and plans the path, and later ones steer; returning false asks for another call and true
    // ends the command.
    RegisterCommand(
        {"walk-to", "walk-to REF [S]",
         "walks the character on foot to REF along the navigation mesh (within 0.7 m); fails "
         "when the character is not on foot, there is no path, or after S seconds (30)",
         [](CommandCall& call) -> bool {
             struct Walk {
                 std::vector<Vector3> corners;
                 size_t next = 0;
                 double until = 0;
                 Ref<CharacterControl> control;
                 Ref<InputMobile> input;
                 Vector3 target{0};
             };
             // Static, because the plan must survive between calls of a lambda that captures
             // nothing. There is room for one walk at a time.
             static std::shared_ptr<Walk> walk;
             if (call.first) {
                 // The count leaves out the command's own name, so REF is words[1] and S, when
                 // given, is words[2].
                 if (call.argc() < 1 || call.argc() > 2) return call.Fail("usage: walk-to REF [S]");
                 GameObject* target = call.ResolveObject(call.words[1]);
                 if (!target) return true;
                 float seconds = 30;
                 if (call.argc() == 2) {
                     char* end = nullptr;
                     seconds = std::strtof(call.words[2].c_str(), &end);
                     // Text left after the number is refused, as in "5x". Writing the test as
                     // !(seconds > 0) also turns away NaN, which would pass a check for seconds <=
                     // 0.
                     if (!end || *end || !(seconds > 0))
                         return call.Fail("walk-to: S must be a number of seconds above 0, not '" +
                                          call.words[2] + "'");
                 }
                 GameObject* walker = call.world.FindWithTag("Player");
                 auto* control = walker ? walker->GetComponent<CharacterControl>() : nullptr;
                 if (!control || !walker->activeInHierarchy())
                     return call.Fail("walk-to: nobody is on foot (leave the vehicle first)");
                 walk = std::make_shared<Walk>();
                 walk->target = target->transform().position();
                 // A sign or a lamp up a mast: walk to the ground under it.
                 RaycastHit ground;
                 // The ray starts half a metre above the target and reaches 30 m down, skipping
                 // triggers and the player's own layer. If it hits nothing, the target keeps its
                 // height.
                 if (Physics::Raycast(walk->target + Vector3(0, 0.5f, 0), Vector3(0, -1, 0), ground,
                                      30, ~(1 << kPlayerLayer), QueryTriggerInteraction::Ignore))
                     walk->target = ground.point;
                 Vector3 from = walker->transform().position();
                 std::string error;
                 // The walking area around the walker is made sure of first, since MeshAt is then
                 // asked for the mesh at that very spot.
                 if (!EnsureNavArea(call.world, from, &error))
                     return call.Fail("walk-to: no walking area here: " + error);
                 const NavMesh* mesh = NavigationSystem::Of(call.world).MeshAt(from);
                 if (!mesh || mesh->FindPath(from, walk->target, walk->corners) == 0)
                     return call.Fail("walk-to: no path from the walker to " + call.words[1]);
                 // Corner 0 is where the walker already stands. A path with no further corner
                 // leads straight to the target.
                 walk->next = 1;
                 walk->until = call.world.time().time + seconds;
                 walk->control = control;
                 walk->input = walker->GetComponent<InputMobile>();
                 // Touch input is switched off so that it doesn't overwrite RunAxis during the
                 // walk. It comes after the checks that can refuse the command, so a refusal
                 // leaves the controls working.
                 if (InputMobile* in = walk->input.get()) in->SetEnabled(false);
             }
             // Looked up through the Ref on each call, so a walker destroyed on the way shows up
             // as null.
             CharacterControl* c = walk ? walk->control.get() : nullptr;
             // The common way out once walking has begun: it stops the walker, gives touch input
             // back and drops the plan, for arrival and failure alike. Leaving without it would
             // keep the character running with dead controls.
             auto finish = [&](std::string failure) {
                 if (c) c->RunAxis = Vector2(0);
                 if (walk && walk->input) walk->input->SetEnabled(true);
                 walk.reset();
                 if (!failure.empty()) call.Fail(std::move(failure));
                 return true;
             };
             // Also covers a walker switched off on the way, for instance by getting into a
             // vehicle.
             if (!c || !c->gameObject().activeInHierarchy())
                 return finish("walk-to: the walker is gone");
             Vector3 pos = c->transform().position();
             Vector3 flat = walk->target - pos;
             flat.y = 0;
             // Distance is measured on the level, so a height difference can't prevent arrival.
             // This comes before the time check, so arriving on the last moment counts as success.
             if (glm::length(flat) <= 0.7f) return finish("");
             if (call.world.time().time > walk->until)
                 return finish("walk-to: did not reach " + call.words[1] + " in time (" +
                               std::to_string(int(glm::length(flat))) + " m left)");
             // Passes corners closer than 0.4 m, several in one call if they lie close together.
             // Without this tolerance the walker would circle a corner it can't hit exactly.
             while (walk->next < walk->corners.size()) {
                 Vector3 d = walk->corners[walk->next] - pos;
                 d.y = 0;
                 if (glm::length(d) > 0.4f) break;
                 ++walk->next;
             }
             Vector3 aim =
                 walk->next < walk->corners.size() ? walk->corners[walk->next] : walk->target;
             Vector3 d = aim - pos;
             d.y = 0;
             // Directly on the aim there is no direction to normalise, and RunAxis keeps its last
             // value.
             if (glm::length(d) > 1e-3f) {
                 // Steer in the character's own frame: forward along the path.
                 Vector3 fwd = c->transform().forward(), right = c->transform().right();
                 // In third person the stick is read relative to the camera, so the direction has
                 // to be split along the camera's axes instead of the body's.
                 if (c->thirdPerson && c->playerCamera) {
                     fwd = c->playerCamera->transform().forward();
                     right = c->playerCamera->transform().right();
                 }
                 fwd.y = right.y = 0;
                 d = glm::normalize(d);
                 // x is the share to the right and y the share ahead: an aim directly to the right
                 // gives (1, 0), one straight ahead (0, 1). Flattening the axes first keeps the
                 // camera's tilt from shortening the result.
                 Vector2 axis(glm::dot(d, glm::normalize(right)), glm::dot(d, glm::normalize(fwd)));
                 // Full deflection is used whatever the distance. If no usable axis comes out, as
                 // with a camera looking straight down, the comparison fails and the walker goes
                 // forward.
                 c->RunAxis = glm::length(axis) > 1e-3f ? glm::normalize(axis) : Vector2(0, 1);
             }
             return false;
         }});
}

}  // namespace boleia::content
