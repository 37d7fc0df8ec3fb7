// physics_step: the cost of one 0.02 s step (controllers, wheels, Bullet, triggers) with
// N trucks pulling loaded trailers plus 10 cars, all driving on flat ground.
#include <chrono>
#include <cstdio>
#include <memory>

#include "content/vehicles/VehicleTemplates.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"

using namespace boleia;

namespace {
// Builds a fresh world for each call, so one scene leaves nothing behind for the next. Returns
// mean wall time per step in microseconds, or -1 if a vehicle definition is missing.
double MeasureMicros(int trucks, int cars) {
    World world;
    GameObject* ground = world.CreateObject("Ground");
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = Vector3(20000, 2, 20000);
    // The box is 2 m high and centred 1 m down, which puts its top face at y = 0.
    box->center = Vector3(0, -1, 0);
    auto tractor = content::FindVehicleDefinition("tractor_unit");
    auto semi = content::FindVehicleDefinition("semi_trailer_3axle");
    auto car = content::FindVehicleDefinition("car");
    if (!tractor || !semi || !car) return -1;
    Prefab truckPrefab = content::MakeVehiclePrefab(*tractor);
    Prefab trailerPrefab = content::MakeTrailerPrefab(*semi, 25000);
    Prefab carPrefab = content::MakeVehiclePrefab(*car);
    std::vector<VehicleController*> drivers;
    for (int i = 0; i < trucks; ++i) {
        // Eight trucks to a row, 12 m apart, with rows 40 m apart: truck 9 stands at x = 12, z =
        // 40. The gap leaves room for the trailer 8 m behind.
        Vector3 at(float(i % 8) * 12.f, 0.1f, float(i / 8) * 40.f);
        GameObject* t = world.Instantiate(truckPrefab, at, QuaternionIdentity());
        GameObject* r =
            world.Instantiate(trailerPrefab, at - Vector3(0, 0, 8), QuaternionIdentity());
        auto* c = t->GetComponent<VehicleController>();
        content::CoupleTrailer(*c, *r->GetComponent<VehicleTrailer>());
        drivers.push_back(c);
    }
    for (int i = 0; i < cars; ++i) {
        // Cars line up from x = -30 to -84 for ten of them, clear of the trucks, which start at x
        // = 0 and above.
        GameObject* c = world.Instantiate(carPrefab, Vector3(-30.f - float(i) * 6, 0.1f, 0),
                                          QuaternionIdentity());
        drivers.push_back(c->GetComponent<VehicleController>());
    }
    for (VehicleController* d : drivers) {
        d->externalInputs = true;
        // The inputs are set once and held, so the vehicles keep driving in a gentle turn through
        // the whole measurement.
        d->gasInput = d->throttleInput = 0.6f;
        d->steerInput = 0.1f;
    }
    for (int i = 0; i < 100; ++i) world.Frame(0.02f);  // settle and get rolling
    const int steps = 300;
    auto start = std::chrono::steady_clock::now();
    // The mean covers 300 steps, 6 s of simulated time, which evens out single slow steps.
    for (int i = 0; i < steps; ++i) world.Frame(0.02f);
    auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(end - start).count() / steps;
}
}  // namespace

int main() {
    Log::SetPrintLevel(LogLevel::Warning);
    std::printf("%-28s %12s\n", "scene", "us per step");
    double headline = 0;
    for (int trucks : {1, 10, 32, 64}) {
        double us = MeasureMicros(trucks, 10);
        std::printf("%-28s %12.1f\n", (std::to_string(trucks) + " trucks+10 cars").c_str(), us);
        // The other sizes show how the cost grows; only the 32-truck row feeds the last line.
        if (trucks == 32) headline = us;
    }
    std::printf("physics_step 32 trucks+10 cars: %.0f us\n", headline);
    return 0;
}
