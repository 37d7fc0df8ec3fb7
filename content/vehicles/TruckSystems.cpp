// Wires the truck systems onto the vehicle and trailer templates, and their HUD pieces.
#include "content/vehicles/TruckSystems.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "content/kit/SceneKit.h"
#include "content/kit/UiKit.h"
#include "controls/Spinner.h"
#include "flow/SceneButtons.h"
#include "platform/audio/sound_bank.h"
#include "platform/core/log.h"
#include "platform/render/mesh_renderer.h"
#include "truck/AxleSuspensionController.h"
#include "truck/Giroflex.h"
#include "truck/LightsIndicator.h"
#include "truck/Luzes.h"
#include "truck/LuzesDistancia.h"
#include "truck/PainelEmission.h"
#include "truck/SuspensaoUIDinamica.h"
#include "truck/VehicleCondition.h"

namespace boleia::content {

namespace {

// [SECTION] Lamps

// The lit twin of a lamp's unlit material, made once per material and shared by every vehicle
// that shows it: swapping materials never changes a material another vehicle is drawn with.
std::shared_ptr<Material> LitTwin(const std::shared_ptr<Material>& off) {
    // Keyed by the material's address, which can be used again once that material is gone. The
    // weak pointer tells the two cases apart without keeping the unlit material alive.
    static std::map<const Material*, std::pair<std::weak_ptr<Material>, std::shared_ptr<Material>>>
        twins;
    auto it = twins.find(off.get());
    // A hit counts when the stored material is still alive and is this very one; otherwise the
    // entry is stale and is replaced below.
    if (it != twins.end() && it->second.first.lock() == off) return it->second.second;
    auto lit = Material::Copy(*off);
    lit->name = off->name + " (Aceso)";
    lit->EnableKeyword("_EMISSION");
    twins[off.get()] = {off, lit};
    return lit;
}

// Case-sensitive search anywhere in the name. Leaving off the last letter, as in "Esquerd",
// matches both "Esquerdo" and "Esquerda".
bool Has(const std::string& name, const char* part) {
    return name.find(part) != std::string::npos;
}

// Makes `lamp` switchable between its present material and the lit twin. Returns null, adding
// nothing, when there is no renderer or material to swap; `trailer` is null for a lamp on a
// drivable vehicle.
Luzes* AddLamp(GameObject& lamp, Luzes::LightType type, VehicleTrailer* trailer) {
    auto* r = lamp.GetComponent<MeshRenderer>();
    if (!r || r->sharedMaterials.empty()) return nullptr;
    auto* l = lamp.AddComponent<Luzes>();
    l->mesh = r;
    l->off = r->sharedMaterials.front();
    l->on = LitTwin(l->off);
    l->lightType = type;
    l->isTrailer = trailer != nullptr;
    l->_TruckTrailer = trailer;
    return l;
}

// A lamp beside `next` (same glass), `offset` from it, of `size`.
GameObject* LampBeside(GameObject& next, const std::string& name, Vector3 offset, Vector3 size) {
    // The new lamp becomes a sibling of `next`, so `offset` is measured in their parent's space.
    // Mesh, material and layer are taken over from `next`; if it has no mesh filter, renderer or
    // material the result is null.
    auto* filter = next.GetComponent<MeshFilter>();
    auto* r = next.GetComponent<MeshRenderer>();
    if (!filter || !r || r->sharedMaterials.empty()) return nullptr;
    GameObject* lamp =
        kit::AddBox(next.transform().parent(), name, filter->mesh, size,
                    next.transform().localPosition + offset, r->sharedMaterials.front());
    lamp->layer = next.layer;
    return lamp;
}

// Chooses each lamp's type from its object name under "Luzes", and appends the real headlight
// beams to `beams` for the distance control that AddTruckSystems sets up last.
void AddLamps(GameObject& root, VehicleTrailer* trailer, std::vector<Ref<Light>>& beams) {
    Transform* group = root.transform().Find("Luzes");
    if (!group) return;
    AudioSource* click = nullptr;
    if (!trailer) {
        // One click source for the whole vehicle, placed on the group. A trailer gets none, so its
        // indicators stay silent beside those of the truck.
        click = group->gameObject().AddComponent<AudioSource>();
        click->clip = SoundBank::IndicatorClick();
        click->playOnAwake = false;
        click->spatialBlend = 1;
        click->minDistance = 3;
    }
    using T = Luzes::LightType;
    // Loops over a copy because LampBeside adds children to this same group. On the live list the
    // loop could be invalidated, and it would also meet the new "FarolAlto" lamps, whose name
    // contains "Farol", and add another lamp beside each.
    for (Transform* child : std::vector<Transform*>(group->children())) {
        GameObject& go = child->gameObject();
        const std::string& n = go.name;
        // A name without "Esquerd" counts as the right side.
        const char* side = Has(n, "Esquerd") ? "Esquerdo" : "Direito";
        // The renderer test keeps out the light objects: "LuzFarolEsquerdo" contains "Farol" as
        // well, but it is the beam looked up below, not a lamp with glass.
        if (Has(n, "Farol") && go.GetComponent<MeshRenderer>()) {
            if (Luzes* l = AddLamp(go, T::HeadLight, trailer)) {
                if (Transform* beam = group->Find(std::string("LuzFarol") + side)) {
                    l->luzReal = beam->gameObject().GetComponent<Light>();
                    if (l->luzReal) beams.push_back(l->luzReal);
                }
            }
            if (GameObject* high = LampBeside(go, std::string("FarolAlto") + side, {0, 0.17f, 0},
                                              {0.22f, 0.1f, 0.08f}))
                AddLamp(*high, T::HighBeamHeadLight, trailer);
        } else if (Has(n, "Lanterna")) {
            AddLamp(go, T::ParkLight, trailer);
            // The beam names use the masculine side and the brake lamps the feminine one, so the
            // first letter picks the word: "Esquerdo" gives "LuzFreioEsquerda".
            const std::string brake =
                std::string("LuzFreio") + (side[0] == 'E' ? "Esquerda" : "Direita");
            if (GameObject* b = LampBeside(go, brake, {0, 0.17f, 0}, {0.3f, 0.12f, 0.06f}))
                AddLamp(*b, T::BrakeLight, trailer);
        } else if (Has(n, "Seta")) {
            Luzes* l = AddLamp(go, Has(n, "Esquerd") ? T::IndicatorE : T::IndicatorD, trailer);
            // The click is given to the front indicators alone, so the rear ones on the same side
            // do not add a second click to each blink.
            if (l && click && Has(n, "Dianteira")) l->indicatorSound = click;
        } else if (n.rfind("Re", 0) == 0) {
            // Reached when the name begins with "Re"; the same letters further inside a name do
            // not make a reverse lamp.
            AddLamp(go, T::ReverseLight, trailer);
        }
    }
}

// [SECTION] Beacon

// Service vehicles carry the beacon fitted; the bus and the car have the mount without it.
bool BeaconFitted(const std::string& kind) {
    return kind == "tractor" || kind == "dump" || kind == "box" || kind == "car_towing";
}

// Builds the beacon under the "Giroflex" mount as two objects that start switched off, one for the
// lights and one for the siren, and hands both to the Giroflex component. A model without the
// mount gets no component at all.
void AddBeacon(GameObject& root, const VehicleDefinition& def, std::vector<Ref<Light>>& lights) {
    Transform* model = root.transform().Find("Giroflex");
    if (!model) return;
    auto* g = root.AddComponent<Giroflex>();
    g->sireneObjeto = &model->gameObject();
    GameObject* luzes = kit::ChildAtLocal(model, "GiroflexLuzes");
    luzes->layer = model->gameObject().layer;
    g->giroFlex = luzes;
    // The dome glows while the lights run.
    if (auto* filter = model->gameObject().GetComponent<MeshFilter>())
        if (auto* r = model->gameObject().GetComponent<MeshRenderer>();
            r && !r->sharedMaterials.empty()) {
            GameObject* dome =
                kit::AddPart(&luzes->transform(), "Cupula", filter->mesh,
                             {LitTwin(r->sharedMaterials.front())}, Vector3(0), false);
            dome->layer = luzes->layer;
            // Six per cent larger than the mount's own mesh, so that the lit dome covers the unlit
            // one instead of sharing its surface, which would flicker.
            dome->transform().localScale = Vector3(1.06f);
        }
    if (Transform* bulb = model->Find("Luz")) {
        // Moved under the lights object so that the bulb goes on and off with the dome and the
        // beams. The light itself is enabled once below and left so, as the parent's active state
        // does the switching.
        bulb->SetParent(&luzes->transform(), false);
        if (auto* l = bulb->gameObject().GetComponent<Light>()) {
            l->SetEnabled(true);
            lights.push_back(l);
        }
    }
    // Two mirrored beams turning twice a second, as a beacon's reflector does.
    GameObject* rotor = kit::ChildAtLocal(&luzes->transform(), "Rotor", {0, 0.1f, 0});
    rotor->AddComponent<Spinner>()->degreesPerSecond = 720;
    // With the beams 180 degrees apart and the rotor at 720 degrees a second, one of them sweeps
    // past a given direction four times a second. Both join `lights`, so their distance is handled
    // like that of the headlights.
    for (float yaw : {0.f, 180.f})
        lights.push_back(kit::AddLight(&rotor->transform(), yaw == 0 ? "FacholA" : "FacholB",
                                       Vector3(0), {22, yaw, 0},
                                       {.type = LightType::Spot,
                                        .color = {1, 0.55f, 0.1f, 1},
                                        .intensity = 4,
                                        .range = 22,
                                        .spotAngle = 45}));
    // The siren hangs from the root at the mount's position, not under the lights object, so sound
    // and lights can be switched separately.
    GameObject* som = kit::ChildAtLocal(&root.transform(), "SireneSom", model->localPosition);
    auto* siren = som->AddComponent<AudioSource>();
    siren->clip = SoundBank::Siren();
    siren->loop = true;
    siren->playOnAwake = true;  // plays whenever the object is switched on
    siren->spatialBlend = 1;
    siren->minDistance = 8;
    // Must be inactive while idle: the source loops and plays on awake, so activating this object
    // is what starts the sound.
    som->SetActive(false);
    g->audioGiroflex = som;
    luzes->SetActive(false);
    // Bus and car still get the component and its objects, but the mount is hidden together with
    // the lights below it. Activating the mount fits the beacon without building anything more.
    if (!BeaconFitted(def.kind)) model->gameObject().SetActive(false);
}

// [SECTION] Suspension

void AddSuspension(GameObject& root, const VehicleDefinition& def, bool trailer) {
    // The wheel mounts are found by name below this group, so the model or prefab must have made
    // them before; without the group there is no suspension control.
    Transform* wheels = root.transform().Find("Wheels");
    if (!wheels) return;
    auto* s = root.AddComponent<AxleSuspensionController>();
    auto* audio = root.AddComponent<AudioSource>();
    audio->playOnAwake = false;
    audio->spatialBlend = 1;
    audio->minDistance = 4;
    s->audioSource = audio;
    s->somSubir = SoundBank::HandbrakeOff();
    s->somBaixar = SoundBank::AirBrakeHiss();
    auto* air = root.AddComponent<AirSuspension>();  // the scene's air-bag values per axle
    const int n = int(def.axles.size());
    for (int i = 0; i < n; ++i) {
        AirSuspension::Axis axis;
        axis.axisName = std::to_string(i);
        // Axle i owns mounts 2i and 2i + 1: the third axle, i = 2, has "Wheel4" and "Wheel5". A
        // mount that is missing leaves that side of the axle unset.
        if (Transform* w = wheels->Find("Wheel" + std::to_string(i * 2)))
            axis.wheel1 = w->gameObject().GetComponent<WheelCollider>();
        if (Transform* w = wheels->Find("Wheel" + std::to_string(i * 2 + 1)))
            axis.wheel2 = w->gameObject().GetComponent<WheelCollider>();
        air->axis.push_back(axis);
        const AxleDefinition& ad = def.axles[size_t(i)];
        Axle a;
        // A lift axle: a trailer's every axle but the last, a truck's third.
        const bool lift = trailer ? i < n - 1 : (i >= 2 && !ad.steer);
        // The label counts from 1 and shows one role, steering before lifting before drive. On a
        // truck, a powered third axle that does not steer reads "Eixo 3 — suspensível".
        a.nome = "Eixo " + std::to_string(i + 1) +
                 (ad.steer   ? " — direção"
                  : lift     ? " — suspensível"
                  : ad.power ? " — tração"
                             : "");
        for (int w = 0; w < 2; ++w)
            if (Transform* t = wheels->Find("Wheel" + std::to_string(i * 2 + w)))
                a.rodas.push_back(t);
        // The limits are mount heights, not wheel heights. With mountHeight 1.0 and a travel of
        // 0.3 the range is 0.8 to 1.4 for a lift axle and 0.8 to 1.08 for the others.
        a.alturaMin = def.mountHeight - 0.2f;
        // Lifted by its travel and a little more, an axle's wheels hang fully extended some
        // 0.3 m above the road; the others can only lower the body a little.
        a.alturaMax = def.mountHeight + (lift ? def.suspensionDistance + 0.1f : 0.08f);
        s->axles.push_back(std::move(a));
    }
}

// [SECTION] Instrument panel glow

void AddPanelGlow(GameObject& root, VehicleController* controller) {
    Transform* panel = root.transform().Find("Painel");
    if (!panel) return;
    auto* glow = root.AddComponent<PainelEmission>();
    glow->carController = controller;
    std::map<const Material*, std::shared_ptr<Material>> own;  // this vehicle's copies
    // Passing true takes in inactive children too, so a dial or needle that is hidden at this
    // moment also gets its glowing copy.
    for (MeshRenderer* r : panel->gameObject().GetComponentsInChildren<MeshRenderer>(true)) {
        if (r->sharedMaterials.empty()) continue;
        const std::shared_ptr<Material>& m = r->sharedMaterials.front();
        if (!m || (m->name != "Mostrador" && m->name != "Agulha")) continue;
        // A reference into the map, empty the first time a material is met. The copy is then made
        // and listed once, and later parts with the same material share it, so paineis holds no
        // duplicates.
        auto& copy = own[m.get()];
        if (!copy) {
            copy = Material::Copy(*m);
            glow->paineis.push_back(copy);
        }
        // Unlike the lamps' shared lit twins, these copies belong to one vehicle, so changing
        // their glow leaves the panels of other vehicles as they are.
        r->SetSharedMaterial(copy);
    }
}

}  // namespace

// [SECTION] Condition values

ConditionValues ConditionFor(const std::string& vehicleName) {
    // The file is read on the first call and the table is kept for the rest of the run, so later
    // edits to the file show after a restart.
    static const std::map<std::string, ConditionValues> table = [] {
        std::map<std::string, ConditionValues> t;
        const std::string path = std::string(BOLEIA_CONTENT_DIR) + "/data/vehicle_condition.json";
        std::ifstream in(path);
        // A file that cannot be opened is not logged: the table stays empty and each vehicle
        // starts at 100.
        if (!in) return t;
        try {
            nlohmann::json j = nlohmann::json::parse(in);
            // A key that is left out falls back to 100, so an entry with just "motor": 60 gives
            // 60, 100, 100. A missing "vehicles" object or a value of the wrong type throws
            // instead.
            for (auto& [name, v] : j.at("vehicles").items())
                t[name] = {v.value("motor", 100.f), v.value("freio", 100.f),
                           v.value("cambio", 100.f)};
        } catch (const std::exception& e) {
            Log::Error("Vehicle condition: " + path + ": " + e.what());
            // Entries read before the error are dropped too, so bad data never leaves some
            // vehicles worn and others at the default.
            t.clear();
        }
        return t;
    }();
    auto it = table.find(vehicleName);
    return it == table.end() ? ConditionValues{} : it->second;
}

// AddTruckSystems applies the file's values through here as well, so they are clamped like those a
// scene sets: 130 becomes 100 and -5 becomes 0.
bool SetVehicleCondition(GameObject& vehicle, const ConditionValues& v) {
    auto* c = vehicle.GetComponent<VehicleCondition>();
    if (!c) return false;
    c->vidaMotor = std::clamp(v.motor, 0.f, 100.f);
    c->vidaFreio = std::clamp(v.freio, 0.f, 100.f);
    c->vidaCambio = std::clamp(v.cambio, 0.f, 100.f);
    return true;
}

// The VehicleTrailer component decides which set is added, so it must be on the root before this
// call, as must VehicleController, without which there is no VehicleCondition. `lights` is filled
// by the lamps and then the beacon, and is handed on at the end.
void AddTruckSystems(GameObject& root, const VehicleDefinition& def) {
    auto* trailer = root.GetComponent<VehicleTrailer>();
    auto* controller = root.GetComponent<VehicleController>();
    std::vector<Ref<Light>> lights;
    AddLamps(root, trailer, lights);
    if (!trailer) {
        AddBeacon(root, def, lights);
        AddPanelGlow(root, controller);
        if (controller) {
            auto* condition = root.AddComponent<VehicleCondition>();
            condition->car = controller;
            condition->gearGrindSfx = SoundBank::GearGrind();
            // Has to follow the AddComponent above, since SetVehicleCondition looks the component
            // up on the root and does nothing without it.
            SetVehicleCondition(root, ConditionFor(def.name));
        }
    }
    AddSuspension(root, def, trailer != nullptr);
    if (!lights.empty()) {
        auto* distance = root.AddComponent<LuzesDistancia>();
        // Moved out last, once both AddLamps and AddBeacon have added to the list; a root with no
        // real lights gets no LuzesDistancia.
        distance->luzes = std::move(lights);
        distance->distanciaMax = 150;  // a beam lights the road well ahead of its truck
    }
}

// [SECTION] HUD

namespace {

// Returns the coloured plate behind the glyph, which is the part LightsIndicator works with; the
// glyph keeps its dark colour. `x` is the plate's left edge within the row.
Image* Icon(Transform* parent, const char* name, const char* glyph, float x) {
    GameObject* icon =
        kit::PlacePanel(parent, name, {0.5f, 0.5f, 0.5f, 1}, 8, {0, 0}, {x, 8}, {44, 36});
    Image* image = icon->GetComponent<Image>();
    // The icon shows state and takes no input, so touches pass through to whatever lies beneath.
    image->raycastTarget = false;
    Text* t = CreateText(&icon->transform(), "Simbolo", glyph, 22, TextAnchor::MiddleCenter,
                         {0.05f, 0.05f, 0.07f, 1});
    Rect(*t)->SetStretch();
    t->bold = true;
    return image;
}

// A row is built by the lambda each time the prefab is instantiated. The label starts empty, and
// the child names "Eixo", "BtnSobe" and "BtnDesce" are how code can find the parts of a row.
Prefab AxleRow() {
    return {"LinhaEixo", [](GameObject& row) {
                Rect(row)->sizeDelta = {0, 64};
                Text* label = kit::PlaceLabel(&row.transform(), "Eixo", "", 24, {8, 8}, {330, 48},
                                              TextAnchor::MiddleLeft);
                label->bold = true;
                // The buttons are 170 wide, so they span 350 to 520 and 530 to 700, ending exactly
                // at the right edge of the 700 wide list.
                for (auto [name, glyph, x] : {std::tuple{"BtnSobe", "▲ Subir", 350.f},
                                              std::tuple{"BtnDesce", "▼ Descer", 530.f}}) {
                    GameObject* b = kit::PlacePanel(&row.transform(), name, palette::kBlue, 10,
                                                    {0, 0}, {x, 6}, {170, 52});
                    Text* t = CreateText(&b->transform(), "Text", glyph, 22);
                    Rect(*t)->SetStretch();
                }
            }};
}

void BuildSuspensionPanel(Transform* canvas) {
    // Left of the beacon button, below the current job's card.
    Transform* controls = canvas->FindDescendant("ControlesMoveis");
    // The opening button lives outside the panel, among the touch controls or on the canvas when
    // there are none, so it can be pressed while the panel is hidden.
    Button* open =
        kit::PlaceButton(controls ? controls : canvas, "AbrirSuspensao", "Suspensão",
                         {0.10f, 0.12f, 0.16f, 0.72f}, {1, 0}, {-310, 270}, {170, 70}, 22);
    GameObject* panel = CreatePanel(canvas, "PainelSuspensao", palette::kPanel, 18);
    Rect(*panel)->SetAnchored({0.5f, 0.5f}, {0, 0}, {760, 520});
    Transform* p = &panel->transform();
    Text* title =
        CreateText(p, "Titulo", "Suspensão", 34, TextAnchor::MiddleLeft, palette::kAccent);
    Rect(*title)->SetAnchored({0, 0}, {30, 16}, {400, 50}, {0, 0});
    auto* ui = panel->AddComponent<SuspensaoUIDinamica>();
    ui->toggleVeiculo = kit::PlaceToggle(p, "ToggleVeiculo", "Caminhão", {30, 76}, {220, 52});
    ui->toggleTrailer = kit::PlaceToggle(p, "ToggleTrailer", "Reboque", {270, 76}, {220, 52});
    ui->toggleVeiculo->isOn = true;
    GameObject* list = panel->world().CreateObject("content", p);
    // Room for four rows of 64 with 6 between them: 4 * 64 + 3 * 6 = 274 of the 280 available.
    Rect(*list)->SetAnchored({0, 0}, {30, 144}, {700, 280}, {0, 0});
    auto* layout = list->AddComponent<LayoutGroup>();
    layout->spacing = 6;
    layout->padding = 0;
    ui->content = &list->transform();
    ui->linhaEixo = AxleRow();
    ui->botaoResetar = kit::PlaceButton(p, "ResetarSuspensaoAtual", "Restaurar", palette::kBlue,
                                        {0, 1}, {30, -24}, {220, 64}, 24);
    Button* close = kit::PlaceButton(p, "FecharSuspensao", "Fechar", palette::kBlue, {1, 1},
                                     {-24, -24}, {200, 64}, 24);
    // One switch on the panel itself serves both buttons; opening and closing differ just in the
    // value passed to Show.
    auto* sw = panel->AddComponent<PanelSwitch>();
    BindClick(open, sw, [](PanelSwitch& s) { s.Show(true); });
    BindClick(close, sw, [](PanelSwitch& s) { s.Show(false); });
    // Hidden last, after the rows, toggles and clicks are wired, so the driving screen starts with
    // the panel closed.
    panel->SetActive(false);
}

}  // namespace

void AddTruckSystemsHud(World& world, Transform* canvas) {
    // The icons sit just above the instrument cluster, at the bottom left of centre.
    Transform* parent = canvas->FindDescendant("ControlesMoveis");
    if (!parent) parent = canvas;
    GameObject* row = kit::PlacePanel(parent, "PainelLuzes", {0.05f, 0.06f, 0.09f, 0.82f}, 12,
                                      {0.5f, 1}, {0, 0}, {264, 52});
    RectTransform* rt = Rect(*row);
    rt->pivot = {1, 1};
    // Adds up to -156. With the pivot at the row's bottom right corner and the anchor at the
    // bottom centre, that corner lies 10 left of centre and 156 above the parent's bottom edge.
    rt->anchoredPosition = {-10, -24 - 124 - 8};
    row->GetComponent<Image>()->raycastTarget = false;
    Transform* r = &row->transform();
    auto* icons = world.CreateObject("LightsIndicator", r)->AddComponent<LightsIndicator>();
    // The plates are 44 wide and start at 8, 58, 108, 162 and 212, so the last ends at 256 and
    // leaves a margin of 8 in the 264 wide row.
    icons->indicatorLeft = Icon(r, "SetaEsquerda", "◀", 8);
    icons->indicatorHazard = Icon(r, "Alerta", "⚠", 58);
    icons->indicatorRight = Icon(r, "SetaDireita", "▶", 108);
    icons->indicatorLights = Icon(r, "Farol", "☀", 162);
    icons->indicatorEngine = Icon(r, "Motor", "M", 212);
    icons->EngineOff = {0.85f, 0.15f, 0.1f, 1};  // the engine lamp warns while it is off
    BuildSuspensionPanel(canvas);
}

}  // namespace boleia::content
