// Headless driving scene for the vehicle tests: flat ground, keyboard input, fixed 0.02 s frames.
#pragma once

#include <cmath>
#include <memory>

#include "content/vehicles/VehicleTemplates.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia::testing {

// Builds a small world with flat ground and an input system, and lets a test spawn vehicles, queue
// keys and advance time in fixed steps. The constructor resets the shared settings and seeds the
// random generator, so each scene starts from the same state. Spawn and Hitch return null for an
// unknown definition. The world owns the input system, so the raw pointer is good only while the
// scene lives. Nothing moves until Run or RunUntil steps frames.
struct DrivingScene {
    World world;
    Input* input = nullptr;
    static constexpr float kFrame = 0.02f;

    DrivingScene() {
        VehicleSettings::Reset();
        world.random().Seed(7);
        input = world.AddSystem(std::make_unique<Input>());
        GameObject* ground = world.CreateObject("Ground");
        auto* box = ground->AddComponent<BoxCollider>();
        box->size = Vector3(20000, 2, 20000);  // 100 s at 160 km/h stays on it
        // Half the box's height of 2 below the origin, which puts its top face at y = 0.
        box->center = Vector3(0, -1, 0);
    }

    VehicleController* Spawn(const std::string& file, Vector3 at = Vector3(0, 0.1f, 0)) {
        auto def = content::FindVehicleDefinition(file);
        if (!def) return nullptr;
        GameObject* o =
            world.Instantiate(content::MakeVehiclePrefab(*def), at, QuaternionIdentity());
        // Tagged before the first frame runs, so no frame sees the vehicle without the player's
        // tag.
        o->tag = VehicleSettings::Get().playerVehicleTag;
        return o->GetComponent<VehicleController>();
    }

    // A loaded trailer coupled behind the truck.
    VehicleTrailer* Hitch(VehicleController& truck, const std::string& file, float cargoKg) {
        auto def = content::FindVehicleDefinition(file);
        if (!def) return nullptr;
        Vector3 behind = truck.transform().position() - truck.transform().forward() * 8.f;
        GameObject* o = world.Instantiate(content::MakeTrailerPrefab(*def, cargoKg), behind,
                                          truck.transform().rotation());
        o->tag = "Trailer";
        auto* t = o->GetComponent<VehicleTrailer>();
        content::CoupleTrailer(truck, *t);
        return t;
    }

    void Key(const char* name, bool down) { input->QueueKey(name, down); }
    void Run(float seconds) {
        // Rounded, not truncated: 0.1 s must give 5 frames even if the float quotient falls just
        // under 5. Less than half a frame runs nothing.
        for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i) world.Frame(kFrame);
    }
    // Runs until done() or the time limit; returns the seconds it took (or the limit).
    template <class F>
    float RunUntil(float limit, F done) {
        float t = 0;
        // The condition is tested before each frame, so one that already holds returns 0.
        while (t < limit && !done()) {
            world.Frame(kFrame);
            t += kFrame;
        }
        return t;
    }
};

inline bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace boleia::testing
