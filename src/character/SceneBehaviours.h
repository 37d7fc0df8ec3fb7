// Small scene behaviours: signs that face the camera, spinning objects, a walker wandering the
// navigation mesh, and the editor aid for spawn points.
#pragma once

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/nav/nav.h"

namespace boleia {

// After all frame updates: turns to the main camera (or takes its forward), then puts back the
// locked axes' angles from when it was created.
class Billboard : public Behaviour {
public:
    enum class BillboardType { LookAtCamera = 0, CameraForward = 1 };
    BillboardType billboardType = BillboardType::LookAtCamera;
    bool lockX = false, lockY = false, lockZ = false;
    Vector3 originalRotation{0};  // Euler degrees, taken when created

    void Awake() override;
    void LateUpdate() override;
    BOLEIA_FIELDS(Billboard, billboardType, lockX, lockY, lockZ, originalRotation)

private:
    Ref<Transform> camera_;
};

// Turns about one of its own axes every physics step.
class Rotation : public Behaviour {
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };
    Axis axis = Axis::Z;
    float rotationSpeed = 90;  // degrees per second
    Vector3 axisVector{0, 0, 1};

    void Start() override;
    void FixedUpdate() override;
    BOLEIA_FIELDS(Rotation, axis, rotationSpeed, axisVector)
};

// Spins about its own Z axis, clockwise, every frame.
class CDRotation : public Behaviour {
public:
    float speed = 100;  // degrees per second
    void Update() override;
    BOLEIA_FIELDS(CDRotation, speed)
};

// Wanders: whenever the agent has arrived, a random point within `range` of centrePoint,
// moved to the mesh within 1 m, becomes its next destination (or it tries again next frame).
class RandomMovement : public Behaviour {
public:
    Ref<NavMeshAgent> agent;
    float range = 20;  // m
    Ref<Transform> centrePoint;
    int destinationsChosen = 0;

    void Start() override;
    void Update() override;
    // A random point within `range` of `centre` moved onto the mesh; false when none is near.
    bool RandomPoint(const Vector3& centre, float radius, Vector3& result);
    BOLEIA_FIELDS(RandomMovement, agent, range, centrePoint, destinationsChosen)

private:
    // Its own draws, seeded from the object's name: walkers never shift the draws of the
    // world's source (freight offers, rides), and each run repeats.
    Random random_;
};

// Draws the spawner's spawn points in a scene editor; the game has none, so it does nothing.
class SpawnPointsGizmoDrawer : public Behaviour {
public:
    Ref<Behaviour> spawner;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(SpawnPointsGizmoDrawer, spawner)
};

}  // namespace boleia
