// Moving parts, engine sounds, mirrors and cab props wired onto the vehicle templates.
#include "content/vehicles/AnimatedParts.h"

#include "content/kit/SceneKit.h"
#include "content/vehicles/AnimationButtons.h"
#include "platform/audio/sound_bank.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"
#include "truck/AnimationsController.h"
#include "truck/AnimationsNetworkSync.h"
#include "truck/AntenaPos.h"
#include "truck/AntenaPx.h"
#include "truck/CenterOfMass.h"
#include "truck/CheckVehicleMovement.h"
#include "truck/EngineSouds.h"
#include "truck/Lameiro.h"
#include "truck/LinhasReboque.h"
#include "truck/MotorVibration.h"
#include "truck/OpenDoors.h"
#include "truck/Retrovisor.h"
#include "truck/TubeRenderer.h"

namespace boleia::content {

namespace {

// Wires behaviours onto an already built vehicle or trailer by looking up its parts by name and
// handing the transforms, sounds, cameras and materials to the components that use them. The two
// public functions at the end run one helper per system, and a helper that misses a required part
// returns without adding its component. The helpers set up data and pointers only; motion, sound
// and mirror pictures are left to the components. Model, controller and Rigidbody must be on the
// root before the call, because each is looked up once here and the result is stored.
constexpr int kUiLayer = 5;

// Searches all descendants, not just direct children, and callers test the result for null because
// parts are optional.
Transform* Part(GameObject& root, std::string_view name) {
    return root.transform().FindDescendant(name);
}

// [SECTION] Moving parts

using Group = AnimationsController::AnimationGroup;
using Moving = AnimationsController::AnimatedObject;

// A turning part: `degrees` about `axis`, with the door sounds.
Moving Turning(Transform* part, Vector3 axis, float degrees,
               std::shared_ptr<AudioClip> open = nullptr,
               std::shared_ptr<AudioClip> shut = nullptr) {
    Moving m;
    m.objectTransform = part;
    m.rotationAxis = axis;
    m.rotationAngle = degrees;
    m.activationSound = std::move(open);
    m.deactivationSound = std::move(shut);
    return m;
}

// Turns a duration into a speed: 0.8 seconds gives 1.25 and 5 seconds gives 0.2, so `seconds` must
// not be zero.
Group MakeGroup(std::string name, std::vector<Moving> parts, float seconds) {
    Group g;
    g.animationName = std::move(name);
    g.animatedObjects = std::move(parts);
    g.customSpeed = 1 / seconds;
    g.animationCurve = AnimationCurve::EaseInOut(0, 0, 1, 1);
    return g;
}

// The groups of a drivable vehicle, by kind, from the hinges its model has.
std::vector<Group> VehicleGroups(GameObject& root, const std::string& kind) {
    std::vector<Group> groups;
    // Used as the closing sound only; the hinged doors pass nullptr for opening and so open
    // silently.
    auto clack = SoundBank::HandbrakeOn();  // a latch and a short blast of air
    if (Transform* l = Part(root, "PortaEsquerdaPivo"))
        groups.push_back(
            MakeGroup("Porta esq.", {Turning(l, {0, 1, 0}, 70, nullptr, clack)}, 0.8f));
    if (Transform* r = Part(root, "PortaDireitaPivo"))
        groups.push_back(
            MakeGroup("Porta dir.", {Turning(r, {0, 1, 0}, -70, nullptr, clack)}, 0.8f));
    // Groups refer to each other by position in this vector, so inserting or reordering entries
    // after the indexes are taken would tie the wrong parts together.
    if (kind == "dump") {
        Transform* gate = Part(root, "TampaPivo");
        Transform* body = Part(root, "Cacamba");
        // Both parts are required because the two groups lock each other; a body without its gate
        // gets neither.
        if (gate && body) {
            // The index is read just before the push, since the cab doors ahead of it are
            // optional: with both doors the tailgate is 2 and the body 3, with none they are 0 and
            // 1.
            const int tampa = int(groups.size());
            groups.push_back(MakeGroup("Tampa", {Turning(gate, {1, 0, 0}, 80)}, 1.2f));
            Group tipper =
                MakeGroup("Caçamba", {Turning(body, {1, 0, 0}, -48, SoundBank::AirBrakeHiss())}, 5);
            tipper.dependencyIndex = tampa;  // the body tips only with the tailgate open
            tipper.activeColor = {1, 0.7f, 0.1f, 1};
            // The back link to the body is set afterwards through the index, because this push may
            // reallocate the vector and invalidate a reference to the tailgate's group.
            groups.push_back(std::move(tipper));
            // The tailgate stays open while the body is up.
            groups[size_t(tampa)].cannotDeactivateIfActiveIndex = tampa + 1;
        }
    } else if (kind == "box") {
        if (Transform* door = Part(root, "PortaTraseiraPivo"))
            groups.push_back(
                MakeGroup("Porta traseira", {Turning(door, {0, 1, 0}, 100, nullptr, clack)}, 1.5f));
    } else if (kind == "bus") {
        if (Transform* door = Part(root, "Porta")) {
            Moving slide;
            slide.objectTransform = door;
            // This door slides instead of turning, so the group carries an offset, mostly
            // backwards along z with a small step sideways, and no axis or angle.
            slide.usePositionInstead = true;
            slide.positionOffset = {0.08f, 0, -1.02f};
            slide.activationSound = SoundBank::AirBrakeHiss();
            slide.deactivationSound = SoundBank::AirBrakeHiss();
            groups.push_back(MakeGroup("Porta", {slide}, 1.2f));
        }
    }
    // May be empty when the model has none of the named hinges; AddDoors relies on that to skip
    // its components.
    return groups;
}

void AddDoors(GameObject& root, const std::string& kind) {
    std::vector<Group> groups = VehicleGroups(root, kind);
    if (groups.empty()) return;
    auto* c = root.AddComponent<AnimationsController>();
    c->animations = std::move(groups);
    c->buttonPrefab = AnimationButtonPrefab();
    // The driver is optional: without a "Driver" part the field keeps its default and the doors
    // still work from their groups.
    if (Transform* driver = Part(root, "Driver")) c->driver = &driver->gameObject();
    // The network half is added only together with the controller it points to, so a vehicle
    // without groups has neither.
    root.AddComponent<AnimationsNetworkSync>()->controller = c;
}

// [SECTION] Engine sounds, fan and shaking parts

AudioSource* Source(Transform* holder, const char* name, std::shared_ptr<AudioClip> clip, bool loop,
                    float volume) {
    // Each sound gets its own child object and source, so the loops and one-shots can overlap and
    // have separate volumes.
    GameObject* go = kit::ChildAtLocal(holder, name);
    auto* s = go->AddComponent<AudioSource>();
    // Creating the vehicle must not set off its sounds; EngineSouds receives the sources and
    // decides when they play.
    s->playOnAwake = false;
    s->clip = std::move(clip);
    s->loop = loop;
    s->volume = volume;
    s->spatialBlend = 1;
    s->minDistance = 5;
    return s;
}

// `car` may be null: the pointer is stored as it is and the turbo range below falls back to fixed
// numbers.
void AddEngineSounds(GameObject& root, VehicleController* car, const std::string& kind) {
    Transform* holder = &kit::ChildAtLocal(&root.transform(), "SonsMotor")->transform();
    auto* e = root.AddComponent<EngineSouds>();
    e->car = car;
    e->startSound = Source(holder, "Partida", SoundBank::EngineStart(), false, 1);
    e->stopSound = Source(holder, "Parada", SoundBank::EngineStop(), false, 1);
    e->reverseSound = Source(holder, "Re", SoundBank::ReverseBeeper(), true, 0.6f);
    // Defined by exclusion, so a new kind counts as a diesel and gets turbo and air brake sounds
    // unless it is named here.
    const bool diesel = kind != "car" && kind != "car_towing";
    e->usarTurbo = diesel;
    if (diesel) {
        // The whistle is a loop that starts at volume 0; turboVolumeMax gives its ceiling.
        e->turboSound = Source(holder, "Turbo", SoundBank::TurboWhistle(), true, 0);
        e->turboVolumeMax = 0.35f;
        // A truck diesel's boost comes in over the top of its short rev range.
        e->rpmMinTurbo = car ? car->minEngineRPM + 300 : 1100;
        // The limits are copied now, so later changes to the controller's rev range do not reach
        // them. An idle of 800 and a maximum of 2400 give a turbo range of 1100 to 2400.
        e->rpmMaxTurbo = car ? car->maxEngineRPM : 2500;
        e->freioArSound = Source(holder, "FreioAr", SoundBank::AirBrakeHiss(), false, 0.7f);
        e->freioMotorSound = Source(holder, "FreioMotor", SoundBank::EngineBrake(), true, 0.8f);
    }
    e->handbrakeOnSound = Source(holder, "FreioMaoLiga", SoundBank::HandbrakeOn(), false, 0.8f);
    e->handbrakeOffSound = Source(holder, "FreioMaoSolta", SoundBank::HandbrakeOff(), false, 0.8f);
}

void AddVibration(GameObject& root, VehicleController* car) {
    Transform* fan = Part(root, "Ventoinha");
    Transform* exhaust = Part(root, "Escapamento");
    // Either part is enough to add the component, so the fan pointer may be null. A beacon alone
    // is not enough; it only joins the shaking list when a fan or exhaust exists.
    if (!fan && !exhaust) return;
    auto* v = root.AddComponent<MotorVibration>();
    v->carController = car;
    v->ventoinhaTransform = fan;
    if (exhaust) v->objetosQueVibram.push_back(exhaust);
    if (Transform* beacon = Part(root, "Giroflex")) v->objetosQueVibram.push_back(beacon);
}

// A small green lamp on the dashboard, lit while the vehicle stands still.
void AddStoppedLamp(GameObject& root) {
    Transform* dash = Part(root, "PainelInstrumentos");
    Transform* eye = Part(root, "CamInterna");
    // The dashboard gives the height and depth and the interior camera gives the sideways
    // position, so both are needed to place the lamp.
    if (!dash || !eye) return;
    // Paint and box are made on the first call and shared by every vehicle after it, so changing
    // them at run time would change all the lamps.
    static const auto lamp =
        kit::LampPaint("LuzParado", {0.1f, 0.7f, 0.2f, 1}, {0.2f, 1.6f, 0.3f, 1}, true);
    static const auto box = MeshBuilder::Box(Vector3(1));
    // Both local positions are used as root-space ones, which holds while their parents add no
    // offset of their own. The dashboard's scale serves as its size: at y 1.5 and height 0.2 the
    // lamp's centre is 1.5 + 0.1 + 0.012 = 1.612, and as it is 0.02 high its underside clears the
    // top by 0.002.
    const Vector3 at(eye->localPosition.x + 0.32f,
                     dash->localPosition.y + dash->localScale.y * 0.5f + 0.012f,
                     dash->localPosition.z - dash->localScale.z * 0.3f);
    GameObject* go =
        kit::AddBox(&root.transform(), "LuzVeiculoParado", box, {0.04f, 0.02f, 0.04f}, at, lamp);
    // Takes the dashboard's layer so that cameras which filter by layer treat the lamp and the
    // dashboard alike.
    go->layer = dash->gameObject().layer;
    auto* check = root.AddComponent<CheckVehicleMovement>();
    check->objectToDisable = go;
}

// `at` is in the root's space. Vehicles pass the value from their definition, trailers the one
// their Rigidbody reports.
void AddCenterMarker(GameObject& root, Vector3 at) {
    GameObject* marker = kit::ChildAtLocal(&root.transform(), "CentroDeMassa", at);
    auto* com = root.AddComponent<CenterOfMass>();
    com->com = &marker->transform();
    com->rb = root.GetComponent<Rigidbody>();
}

// [SECTION] Mirrors

void AddMirrors(GameObject& root) {
    Transform* housing[2] = {Part(root, "RetrovisorEsquerdo"), Part(root, "RetrovisorDireito")};
    Transform* glass[2] = {Part(root, "EspelhoEsquerdo"), Part(root, "EspelhoDireito")};
    // Both housings are required, as each one places a camera; the glasses are optional and
    // checked per side.
    if (!housing[0] || !housing[1]) return;
    auto* mirrors = root.AddComponent<Retrovisor>();
    // Everything but the HUD and the minimap's ribbon.
    mirrors->camadasRetrovisor = ~((1u << kUiLayer) | kMiniMapLayerBit);
    // Side 0 is the left. The yaws 186 and 174 are 180 plus and minus 6, so the two views mirror
    // each other about the vehicle's length; swapping them would aim both inwards.
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        GameObject* go = kit::ChildAtLocal(
            &root.transform(), left ? "CameraRetrovisorEsquerdo" : "CameraRetrovisorDireito",
            housing[side]->localPosition + Vector3(0, 0, -0.05f));
        // Looking back along the side, a little outwards and down.
        go->transform().SetLocalEulerAngles({4, left ? 186.f : 174.f, 0});
        auto* camera = go->AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::Skybox;
        // Left disabled so that it does not draw by itself as an ordinary scene camera; Retrovisor
        // holds the pointer.
        camera->SetEnabled(false);
        (left ? mirrors->cameraEsquerda : mirrors->cameraDireita) = camera;
        // The camera is already stored by now, so a side without glass keeps its camera but gets
        // no material.
        if (!glass[side]) continue;
        // Made anew for each side, unlike the static paints in this file, because the two glasses
        // have to show different pictures.
        auto material = Material::Create("Unlit");
        material->name = left ? "EspelhoEsquerdo" : "EspelhoDireito";
        material->enableInstancing = false;
        if (auto* r = glass[side]->GetComponent<MeshRenderer>()) {
            // Replaces the glass's whole material list with the same object Retrovisor is given,
            // so a texture set there shows on the glass.
            r->sharedMaterials = {material};
            r->castShadows = false;
        }
        (left ? mirrors->materialEsquerdo : mirrors->materialDireito) = material;
    }
}

// [SECTION] Antenna, lines to the trailer, mud flaps

void AddAntenna(GameObject& root) {
    if (Transform* antenna = Part(root, "Antena")) antenna->gameObject().AddComponent<AntenaPos>();
}

// The air line (red) and the electric line (black), from the back of the cab to the trailer.
void AddTrailerLines(GameObject& root, const VehicleDefinition& d, VehicleController* car) {
    // The cab is taken by position as the second box, so the order of boxes in a tractor's
    // definition matters.
    if (!d.hitch || d.boxes.size() < 2) return;
    const BoxPart& cab = d.boxes[1];
    // Forward is +z, so the rear face is the centre minus half the depth: centre 1.5 and depth 2
    // give 0.5.
    const float cabRear = cab.center.z - cab.size.z * 0.5f;
    static const auto air = kit::Paint("LinhaAr", {0.75f, 0.08f, 0.06f, 1}, 0.4f);
    static const auto electric = kit::Paint("LinhaEletrica", {0.06f, 0.06f, 0.07f, 1}, 0.3f);
    auto* ends = root.AddComponent<LinhasReboque>();
    ends->carController = car;
    // Tells the lines apart, 0 for air and 1 for electric; it picks the side and the thickness, so
    // the order of the pairs above must stay.
    int i = 0;
    for (const auto& [name, material] :
         {std::pair{"LinhaAr", air}, std::pair{"LinhaEletrica", electric}}) {
        const float x = i == 0 ? 0.18f : -0.18f;
        Transform* r = &root.transform();
        const Vector3 start(x, cab.center.y, cabRear - 0.06f);
        // Each line is a curve through four root children: the start, a control point below and
        // behind it, a second control point under the end, and the end.
        Transform* a = &kit::ChildAtLocal(r, std::string(name) + "Inicio", start)->transform();
        Transform* b = &kit::ChildAtLocal(r, std::string(name) + "Controle1",
                                          start + Vector3(0, -0.5f, -0.45f))
                            ->transform();
        // Uncoupled, the end hangs on a hook low on the back of the cab.
        const Vector3 hook(x * 2, d.hitch->y + 0.35f, cabRear - 0.1f);
        Transform* c =
            &kit::ChildAtLocal(r, std::string(name) + "Controle2", hook + Vector3(0, -0.4f, -0.3f))
                 ->transform();
        // At twice the start's x, the hooks sit 0.36 either side of the middle, so the hanging
        // lines spread apart.
        Transform* e = &kit::ChildAtLocal(r, std::string(name) + "Fim", hook)->transform();
        GameObject* line = kit::ChildAtLocal(r, name);
        line->layer = 8;
        line->AddComponent<MeshFilter>();
        auto* renderer = line->AddComponent<MeshRenderer>();
        renderer->sharedMaterials = {material};
        renderer->castShadows = false;
        auto* tube = line->AddComponent<TubeRenderer>();
        tube->_sides = 6;
        tube->_radiusOne = i == 0 ? 0.022f : 0.016f;
        auto* px = line->AddComponent<AntenaPx>();
        px->startPoint = a;
        px->controlPointStart = b;
        px->controlPointEnd = c;
        px->endPoint = e;
        px->tube = tube;
        px->resolution = 1.f / 16;
        // Only the end and its control point are handed over; the start and first control stay
        // fixed to the cab. Both lists are filled in the same pass, so equal indexes mean the same
        // line.
        ends->pontosFinais.push_back(e);
        ends->pontosControleFinais.push_back(c);
        ++i;
    }
}

// Each mud flap gets its own eight-corner mesh, bent to markers at its corners.
void AddMudFlaps(GameObject& root) {
    for (const char* name : {"ParaBarroEsquerdo", "ParaBarroDireito"}) {
        Transform* flap = Part(root, name);
        if (!flap) continue;
        auto* filter = flap->GetComponent<MeshFilter>();
        if (!filter) continue;
        auto* l = flap->gameObject().AddComponent<Lameiro>();
        // A unit mesh, sized by the flap's own scale. It must not be shared, since bending one
        // flap would then bend the other.
        l->lameiroMesh = Lameiro::MakeFlapMesh(Vector3(1));
        filter->mesh = l->lameiroMesh;
        const std::vector<Vector3>& v = l->lameiroMesh->vertices();
        // Must follow the vertex order of MakeFlapMesh: vertex 0 goes to A1, 1 to B1, 2 to A2. A
        // different order would tie corners to the wrong markers, and the loop reads eight
        // vertices without checking the count.
        Ref<Transform>* order[8] = {&l->A1, &l->B1, &l->A2, &l->B2, &l->A3, &l->B3, &l->A4, &l->B4};
        const char* names[8] = {"A1", "B1", "A2", "B2", "A3", "B3", "A4", "B4"};
        // Markers are children of the flap placed exactly on its vertices, so the flap starts out
        // unbent.
        for (int k = 0; k < 8; ++k)
            *order[k] = &kit::ChildAtLocal(&flap->transform(), names[k], v[size_t(k)])->transform();
    }
}

// [SECTION] Trailer doors (local)

void AddTrailerDoors(GameObject& root) {
    using Door = OpenDoors::RotatableObject;
    std::vector<Door> objects;
    Transform* left = Part(root, "PortaTraseiraEsquerdaPivo");
    Transform* right = Part(root, "PortaTraseiraDireitaPivo");
    // The doors are wired as a pair or not at all, because each one's rule names the other's
    // index.
    if (left && right) {
        // The right-hand door laps over the left: it opens first and shuts last. Each folds
        // back against its side (under half a turn, so the turn never takes the short way
        // through the body).
        Door r, l;
        r.name = "Porta dir. (reboque)", r.objectToRotate = right, r.angle = -170;
        l.name = "Porta esq. (reboque)", l.objectToRotate = left, l.angle = 170;
        // Index 0 is the right door and index 1 the left, as fixed by the order of the list below;
        // swapping that order means swapping both rules.
        l.dependencyIndex = 0;
        r.cannotCloseIfIndexOpen = 1;
        objects = {r, l};
    }
    if (Transform* ramp = Part(root, "RampaPivo")) {
        Door d;
        d.name = "Rampa", d.objectToRotate = ramp, d.rotationAxis = {1, 0, 0}, d.angle = -105;
        // Appended after the doors so their indexes 0 and 1 stay valid; the ramp has no rule of
        // its own and may be the only entry.
        objects.push_back(d);
    }
    if (objects.empty()) return;
    auto* doors = root.AddComponent<OpenDoors>();
    doors->buttonPrefab = AnimationButtonPrefab();
    doors->rotationSpeed = 80;
    doors->objects = std::move(objects);
}

}  // namespace

void AddAnimatedParts(GameObject& root, const VehicleDefinition& d) {
    // May be null; the helpers store the pointer as it is, so a controller added later would not
    // be picked up.
    auto* car = root.GetComponent<VehicleController>();
    AddDoors(root, d.kind);
    AddEngineSounds(root, car, d.kind);
    AddVibration(root, car);
    AddStoppedLamp(root);
    AddCenterMarker(root, d.centerOfMass);
    AddMirrors(root);
    AddAntenna(root);
    // The kind is checked here and the hitch inside, so another kind with a hitch still gets no
    // lines.
    if (d.kind == "tractor") AddTrailerLines(root, d, car);
    AddMudFlaps(root);
}

void AddTrailerAnimatedParts(GameObject& root, const VehicleDefinition& d) {
    AddTrailerDoors(root);
    // Reads the body's current centre of mass, so it must be set before this call; without a
    // Rigidbody there is no marker.
    if (auto* rb = root.GetComponent<Rigidbody>()) AddCenterMarker(root, rb->centerOfMass());
    AddMudFlaps(root);
    // Where the tractor's air and electric lines plug in: the front face, above the kingpin.
    if (!d.boxes.empty()) {
        // A trailer's load body is its first box, whereas a tractor's cab is read from the second.
        const BoxPart& s = d.boxes.front();
        const float front = s.center.z + s.size.z * 0.5f;
        // Measured up from the underside of the box: centre 2.5 and height 2.6 give 2.5 - 1.3 +
        // 0.45 = 1.65.
        const float y = s.center.y - s.size.y * 0.5f + 0.45f;
        kit::ChildAtLocal(&root.transform(), "ConexoesReboque", {0, y, front + 0.02f});
    }
}

}  // namespace boleia::content
