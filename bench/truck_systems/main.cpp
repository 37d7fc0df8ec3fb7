// truck_systems: what the truck systems cost per frame. A tractor pulling a loaded 3-axle
// trailer drives straight on a flat yard, headless, on real physics. First with the plain
// physics templates (no lamps, beacon, suspension or wear), then with the game's templates:
// their models and every truck system (each lamp's Luzes with hazards and high beam on, the
// beacon lit with its siren, the axle controllers with one axle lifted, VehicleCondition at a
// worn 25, the panel glow). Last line: both figures and the difference.
#include <time.h>

#include <cstdio>
#include <filesystem>

#include "../bench_common.h"
#include "content/vehicles/GameVehicles.h"
#include "content/vehicles/TruckSystems.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "truck/AxleSuspensionController.h"
#include "truck/Giroflex.h"

using namespace boleia;
using bench::ThreadMs;

namespace {

// Main-thread ms per frame over `frames` frames after a settling second.
double Measure(bool systems, int frames, float* metres) {
    World world;
    world.MakeCurrent();
    // Axle heights are read from and saved to a store: a scratch one, left empty.
    const auto dir = std::filesystem::temp_directory_path() / "boleia_truck_systems_bench";
    std::filesystem::remove_all(dir);
    Store store(dir);
    world.store = &store;
    AudioSystem::OpenSilent(world);
    world.BeginBuild();
    GameObject* ground = world.CreateObject("Chao");
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = {40, 1, 4000};
    box->center = {0, -0.5f, 1900};
    Prefab truckPrefab, trailerPrefab;
    if (systems) {
        truckPrefab = content::MakeGameVehicleTemplate("tractor_unit");
        trailerPrefab = content::MakeGameTrailerTemplate("semi_trailer_3axle",
                                                         content::TrailerBody::Bau, 20000);
    } else {
        truckPrefab = content::MakeVehiclePrefab(*content::FindVehicleDefinition("tractor_unit"));
        trailerPrefab = content::MakeTrailerPrefab(
            *content::FindVehicleDefinition("semi_trailer_3axle"), 20000);
    }
    GameObject* t = world.Instantiate(truckPrefab, {0, 0.3f, 0}, QuaternionIdentity());
    GameObject* r = world.Instantiate(trailerPrefab, {0, 0.3f, -8}, QuaternionIdentity());
    world.EndBuild();
    auto* c = t->GetComponent<VehicleController>();
    c->externalInputs = true;
    if (!content::CoupleTrailer(*c, *r->GetComponent<VehicleTrailer>())) return -1;
    for (int i = 0; i < 50; ++i) world.Frame(0.02f);
    if (systems) {
        c->lowBeamHeadLightsOn = c->highBeamHeadLightsOn = true;
        c->indicatorsOn = IndicatorsOn::All;
        if (auto* g = t->GetComponent<Giroflex>()) g->ToggleEstado(), g->ToggleEstado();
        if (auto* s = r->GetComponent<AxleSuspensionController>()) s->SubirEixo(0);
        content::SetVehicleCondition(*t, {25, 25, 25});
    }
    double total = 0;
    const float z0 = t->transform().position().z;
    for (int i = 0; i < frames; ++i) {
        c->gasInput = c->throttleInput = 0.6f;
        const double start = ThreadMs();
        world.Frame(0.02f);
        total += ThreadMs() - start;
    }
    *metres = t->transform().position().z - z0;
    world.Destroy(t);
    world.Destroy(r);
    world.Frame(0.02f);
    std::filesystem::remove_all(dir);
    return total / frames;
}

}  // namespace

int main() {
    Log::SetPrintLevel(LogLevel::Warning);
    constexpr int kFrames = 1500;
    float plainM = 0, systemsM = 0;
    const double plain = Measure(false, kFrames, &plainM);
    const double systems = Measure(true, kFrames, &systemsM);
    if (plain < 0 || systems < 0) {
        std::printf("truck_systems: could not couple the rig\n");
        return 1;
    }
    std::printf("plain rig:              %.4f ms per frame, %.0f m driven in %d frames\n", plain,
                plainM, kFrames);
    std::printf("with the truck systems: %.4f ms per frame, %.0f m driven\n", systems, systemsM);
    std::printf(
        "truck_systems: %.4f ms per frame with every truck system, %.4f ms plain (+%.4f ms)\n",
        systems, plain, systems - plain);
    return 0;
}
