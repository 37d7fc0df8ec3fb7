// Customization on the vehicle templates: paint panels and slots, accessories, driver skin.
#include "content/vehicles/Customization.h"

#include <algorithm>
#include <map>

#include "content/character/CharacterModel.h"
#include "content/kit/SceneKit.h"
#include "content/vehicles/VehicleModels.h"
#include "customization/CharacterSkinManager.h"
#include "customization/Customizer.h"
#include "customization/TruckDriverSkinSync.h"
#include "customization/VehiclePaintManager.h"
#include "customization/VehiclePaintSync.h"
#include "platform/render/mesh_builder.h"

namespace boleia::content {

namespace {

constexpr float kProud = 0.025f;  // m the panels stand off the body (over stripes and trim)

struct AccessoryParts {
    std::shared_ptr<Mesh> box = MeshBuilder::Box(Vector3(1));
    std::shared_ptr<Mesh> horn = MeshBuilder::Cylinder(0.06f, 0.55f, 16);
    std::shared_ptr<Material> chrome =
        kit::Paint("AcessorioCromado", {0.82f, 0.82f, 0.85f, 1}, 0.9f, 1);
    std::shared_ptr<Material> dark = kit::Paint("AcessorioEscuro", {0.08f, 0.08f, 0.09f, 1}, 0.4f);
    std::shared_ptr<Material> lamp =
        kit::LampPaint("AcessorioLampada", {1, 1, 0.9f, 1}, {2.4f, 2.3f, 1.9f, 1}, true);
    std::shared_ptr<Material> amber =
        kit::LampPaint("AcessorioGiroflex", {1, 0.55f, 0.05f, 1}, {2.2f, 1.0f, 0.05f, 1}, true);
};

const AccessoryParts& Parts() {
    static const AccessoryParts parts;
    return parts;
}

struct Side {
    Vector3 center, size;
};

// A box part's centre and size in its parent's space (AddBox scales a unit box).
std::optional<Side> BoxOf(Transform* body, const char* name) {
    Transform* t = body ? body->Find(name) : nullptr;
    if (!t || !t->GetComponent<MeshRenderer>()) return std::nullopt;
    return Side{t->localPosition, t->localScale};
}

MeshRenderer* AddPanel(Transform* body, const std::string& name, Vector3 at, float lengthM,
                       float heightM, float side, std::shared_ptr<Material> material) {
    GameObject* go = kit::AddPart(body, name, PaintPanelMesh(lengthM, heightM, side),
                                  {std::move(material)}, at, false);
    go->layer = kVehicleShellLayer;
    return go->GetComponent<MeshRenderer>();
}

// Two panels, left and right, over the side faces of `box` from `bottomY` to `topY`.
std::vector<Ref<MeshRenderer>> SidePanels(Transform* body, const char* prefix, const Side& box,
                                          float bottomY, float topY,
                                          const std::shared_ptr<Material>& material) {
    std::vector<Ref<MeshRenderer>> out;
    const float half = box.size.x * 0.5f + kProud;
    for (float side : {-1.f, 1.f})
        out.push_back(AddPanel(body, std::string(prefix) + (side < 0 ? "Esquerda" : "Direita"),
                               {side * half, (bottomY + topY) * 0.5f, box.center.z}, box.size.z,
                               topY - bottomY, side, material));
    return out;
}

std::shared_ptr<Material> MaterialOf(Transform* body, const char* name) {
    Transform* t = body ? body->Find(name) : nullptr;
    auto* r = t ? t->GetComponent<MeshRenderer>() : nullptr;
    return r && !r->sharedMaterials.empty() ? r->sharedMaterials.front() : nullptr;
}

VehiclePaintManager::PaintSlot Slot(std::string slotName, std::string saveName,
                                    std::shared_ptr<Material> original,
                                    std::vector<Ref<MeshRenderer>> meshes) {
    VehiclePaintManager::PaintSlot s;
    s.slotName = std::move(slotName);
    s.saveName = std::move(saveName);
    s.originalMat = std::move(original);
    s.meshes = std::move(meshes);
    return s;
}

// [SECTION] Paint slots per body

void AddPaintSlots(GameObject& root, const VehicleDefinition& d, VehiclePaintManager& paint) {
    Transform* body = root.transform().Find("Carroceria");
    if (!body) return;
    const std::string id = d.name;
    auto bothSides = [&](const char* part, const char* prefix, float fromBottom, float toBottom)
        -> std::pair<std::shared_ptr<Material>, std::vector<Ref<MeshRenderer>>> {
        std::optional<Side> box = BoxOf(body, part);
        std::shared_ptr<Material> m = MaterialOf(body, part);
        if (!box || !m) return {};
        const float bottom = box->center.y - box->size.y * 0.5f;
        return {m, SidePanels(body, prefix, *box, bottom + box->size.y * fromBottom,
                              bottom + box->size.y * toBottom, m)};
    };
    // A slot per side: the left panel first.
    auto slotPerSide = [&](const std::string& slotPrefix, const std::string& savePrefix,
                           const std::shared_ptr<Material>& m,
                           const std::vector<Ref<MeshRenderer>>& panels) {
        paint.slots.push_back(
            Slot(slotPrefix + " Esquerda", savePrefix + "_Esquerda", m, {panels[0]}));
        paint.slots.push_back(
            Slot(slotPrefix + " Direita", savePrefix + "_Direita", m, {panels[1]}));
    };
    auto perSide = [&](const char* part, const char* prefix, const std::string& slotPrefix,
                       const std::string& savePrefix) {
        auto [m, panels] = bothSides(part, prefix, 0, 1);
        if (m) slotPerSide(slotPrefix, savePrefix, m, panels);
    };
    // Open bodies: the left wall `part` and its mirror make the body whose sides take a
    // picture each.
    auto wallSides = [&](const char* part, const char* prefix, const std::string& savePrefix) {
        std::optional<Side> l = BoxOf(body, part);
        std::shared_ptr<Material> m = MaterialOf(body, part);
        if (!l || !m) return;
        Side walls{{0, l->center.y, l->center.z},
                   {-2 * l->center.x + l->size.x, l->size.y, l->size.z}};
        auto panels = SidePanels(body, prefix, walls, l->center.y - l->size.y * 0.5f,
                                 l->center.y + l->size.y * 0.5f, m);
        slotPerSide("Lateral", savePrefix, m, panels);
    };
    if (d.isTrailer()) {
        // One picture per side of the box (or of the grain walls, the car trailer's sides);
        // every trailer of a body shares them, whatever it carries.
        if (body->Find("Bau"))
            perSide("Bau", "PinturaBau", "Lateral", "Carreta_Bau");
        else if (body->Find("GuardaEsquerda"))
            wallSides("GuardaEsquerda", "PinturaGuarda", "Carreta_Graos");
        else if (body->Find("LateralEsquerda"))
            wallSides("LateralEsquerda", "PinturaLateral", "Carretinha");
        return;
    }
    if (body->Find("Lataria")) {  // cars: the lower body
        auto [m, panels] = bothSides("Lataria", "PinturaLataria", 0.05f, 0.95f);
        if (m) paint.slots.push_back(Slot("Lataria", id + "_Lataria", m, panels));
    } else if (body->Find("Casco")) {  // the bus: under the windows
        auto [m, panels] = bothSides("Casco", "PinturaCasco", 0.1f, 0.42f);
        if (m) paint.slots.push_back(Slot("Lateral", id + "_Lateral", m, panels));
    } else if (body->Find("Cabine")) {  // trucks: the cab below the windows, the box body
        auto [m, panels] = bothSides("Cabine", "PinturaCabine", 0.08f, 1);
        if (m) paint.slots.push_back(Slot("Cabine", id + "_Cabine", m, panels));
        if (body->Find("Bau")) perSide("Bau", "PinturaBau", "Baú", id + "_Bau");
    }
}

// [SECTION] Accessories

GameObject* Accessory(Transform* group, const std::string& name) {
    GameObject* go = kit::ChildAtLocal(group, name);
    go->layer = kVehicleShellLayer;
    return go;
}

void Piece(GameObject* accessory, const std::string& name, Vector3 size, Vector3 at,
           const std::shared_ptr<Material>& m) {
    kit::AddBox(&accessory->transform(), name, Parts().box, size, at, m)->layer =
        kVehicleShellLayer;
}

void AddAccessories(GameObject& root, const VehicleDefinition& d, Customizer& custom) {
    Transform* body = root.transform().Find("Carroceria");
    if (!body) return;
    const AccessoryParts& k = Parts();
    Transform* group = &kit::ChildAtLocal(&root.transform(), "Acessorios")->transform();
    auto add = [&](const std::string& nome, GameObject* model) {
        Customizer::Acessorio a;
        a.nome = nome;
        a.acessorio = model;
        custom.acessorio.push_back(std::move(a));
    };
    // Where the roof and the sides are: the cab's roof for trucks, the body for the rest.
    std::optional<Side> roof = BoxOf(body, "Teto");
    std::optional<Side> lower = BoxOf(body, "Lataria");
    if (!lower) lower = BoxOf(body, "Casco");
    if (!lower) lower = BoxOf(body, "Cabine");
    if (!lower) lower = BoxOf(body, "Bau");
    if (!lower) lower = BoxOf(body, "Assoalho");  // open trailers
    if (!roof && lower) roof = lower;
    if (!roof || !lower) return;
    const float roofTop = roof->center.y + roof->size.y * 0.5f;
    const float front = roof->center.z + roof->size.z * 0.5f;
    const float width = roof->size.x;

    if (!d.isTrailer()) {
        GameObject* bar = Accessory(group, "BarraDeLuzes");
        Piece(bar, "Suporte", {width * 0.8f, 0.06f, 0.12f}, {0, roofTop + 0.05f, front - 0.15f},
              k.dark);
        for (int i = 0; i < 5; ++i)
            Piece(bar, "Farolete" + std::to_string(i), {0.16f, 0.12f, 0.06f},
                  {width * 0.8f * (float(i) / 4 - 0.5f), roofTop + 0.13f, front - 0.1f}, k.lamp);
        add("Barra de Luzes", bar);

        GameObject* visor = Accessory(group, "ParaSol");
        GameObject* plate =
            kit::AddBox(&visor->transform(), "Aba", k.box, {width * 0.95f, 0.04f, 0.45f},
                        {0, roofTop - 0.05f, front + 0.18f}, k.dark);
        plate->layer = kVehicleShellLayer;
        plate->transform().SetLocalEulerAngles({-12, 0, 0});
        add("Para-sol", visor);
    }
    if (d.kind == "tractor" || d.kind == "dump" || d.kind == "box" || d.kind == "bus") {
        GameObject* horns = Accessory(group, "BuzinaAr");
        for (float x : {-0.25f, 0.25f}) {
            GameObject* h =
                kit::AddPart(&horns->transform(), x < 0 ? "TromboneEsquerdo" : "TromboneDireito",
                             k.horn, {k.chrome}, {x, roofTop + 0.1f, front - 0.6f});
            h->layer = kVehicleShellLayer;
            h->transform().SetLocalEulerAngles({90, 0, 0});
        }
        add("Buzina a Ar", horns);
    }
    if (d.kind == "tractor" || d.kind == "dump" || d.kind == "box" || d.isTrailer() ||
        d.kind == "car" || d.kind == "car_towing") {
        // Skirts along the lower sides in the widest gap between wheels: between the front
        // axle and the rear ones, on a trailer between its axles and its landing legs.
        std::vector<float> zs;
        for (const AxleDefinition& a : d.axles) zs.push_back(a.z);
        std::sort(zs.begin(), zs.end());
        if (d.isTrailer() && d.legs) zs.push_back(d.legs->center.z + d.wheelRadius);
        float zMin = 0, zMax = 0;
        for (size_t i = 1; i < zs.size(); ++i)
            if (zs[i] - zs[i - 1] > zMax - zMin) zMin = zs[i - 1], zMax = zs[i];
        const float gap = d.wheelRadius + 0.25f;
        const float length = (zMax - gap) - (zMin + gap);
        if (length > 0.6f) {
            GameObject* skirts = Accessory(group, "SaiasLaterais");
            const float half = (d.isTrailer() && lower ? lower->size.x : width) * 0.5f;
            const float y = d.mountHeight - 0.05f;
            for (float side : {-1.f, 1.f})
                Piece(skirts, side < 0 ? "SaiaEsquerda" : "SaiaDireita",
                      {0.04f, std::max(0.3f, d.wheelRadius * 1.1f), length},
                      {side * (half - 0.05f), y, (zMin + zMax) * 0.5f}, k.dark);
            add("Saias Laterais", skirts);
        }
    }
    if (d.kind == "tractor" || d.kind == "dump" || d.kind == "box") {
        GameObject* beacons = Accessory(group, "BarraGiroflex");
        Piece(beacons, "Base", {width * 0.6f, 0.05f, 0.2f}, {0, roofTop + 0.03f, front - 1.0f},
              k.dark);
        for (float x : {-0.35f, 0.35f})
            Piece(beacons, x < 0 ? "LuzEsquerda" : "LuzDireita", {0.3f, 0.14f, 0.18f},
                  {x * width * 0.6f / 0.7f, roofTop + 0.12f, front - 1.0f}, k.amber);
        add("Barra de Giroflex", beacons);
    }
    for (Customizer::Acessorio& a : custom.acessorio)
        if (a.acessorio) a.acessorio->SetActive(false);  // shown once the stored choice says so
}

// [SECTION] The seated driver's skin

void AddDriverSkin(GameObject& root) {
    Transform* driver = root.transform().Find("Driver");
    // The seated person's body, else the older block figure's torso.
    Transform* seated = driver ? driver->Find("Motorista") : nullptr;
    MeshRenderer* renderer = seated ? CharacterBodyRenderer(seated->gameObject()) : nullptr;
    if (!renderer) {
        Transform* torso = driver ? driver->Find("Tronco") : nullptr;
        renderer = torso ? torso->GetComponent<MeshRenderer>() : nullptr;
    }
    if (!renderer || renderer->sharedMaterials.empty()) return;
    auto* skin = driver->gameObject().AddComponent<CharacterSkinManager>();
    skin->targetRenderer = renderer;
    skin->originalMaterial = renderer->sharedMaterials.front();
    // In the online world the driver of another player's truck shows that player's skin,
    // which TruckDriverSkinSync brings; elsewhere every driver is the player.
    skin->loadFromStore = false;
    root.AddComponent<TruckDriverSkinSync>()->driverSkin = skin;
}

}  // namespace

std::shared_ptr<Mesh> PaintPanelMesh(float lengthM, float heightM, float side) {
    static std::map<std::tuple<int, int, int>, std::shared_ptr<Mesh>> cache;
    auto& slot = cache[{int(lengthM * 1000), int(heightM * 1000), side < 0 ? -1 : 1}];
    if (slot) return slot;
    const float l = lengthM * 0.5f, h = heightM * 0.5f;
    const float front = l, rear = -l;
    // Seen from outside, the viewer's right is the rear on the left side and the front on
    // the right side: u grows that way, v upwards.
    const float uStart = side < 0 ? front : rear, uEnd = side < 0 ? rear : front;
    std::vector<Vector3> v = {{0, -h, uStart}, {0, -h, uEnd}, {0, h, uEnd}, {0, h, uStart}};
    std::vector<Vector2> uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vector3 normal(side < 0 ? -1.f : 1.f, 0, 0);
    std::vector<uint32_t> tris = {0, 1, 2, 0, 2, 3};
    // Front faces: the winding whose face normal points out of the side.
    if (glm::dot(glm::cross(v[1] - v[0], v[2] - v[0]), normal) < 0) tris = {0, 2, 1, 0, 3, 2};
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "PainelPintura";
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::vector<Vector3>(4, normal));
    mesh->SetUV(std::move(uv));
    mesh->SetTriangles(std::move(tris));
    slot = mesh;
    return slot;
}

void AddCustomization(GameObject& root, const VehicleDefinition& d) {
    if (!root.transform().Find("Carroceria")) return;  // a template without a model
    auto* paint = root.AddComponent<VehiclePaintManager>();
    AddPaintSlots(root, d, *paint);
    root.AddComponent<VehiclePaintSync>()->paint = paint;
    auto* custom = root.AddComponent<Customizer>();
    custom->id = d.name;
    AddAccessories(root, d, *custom);
    if (!d.isTrailer()) AddDriverSkin(root);
}

}  // namespace boleia::content
