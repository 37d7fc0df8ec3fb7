// Billboards, spinners and the wandering walker.
#include "character/SceneBehaviours.h"

#include <functional>
#include <string>

#include "character/NavAreas.h"
#include "platform/anim/animator.h"
#include "platform/render/camera.h"

namespace boleia {

// Each behaviour here moves or turns only its own object. Billboard re-aims after the frame's
// updates, the two spinners add a small turn per step, and RandomMovement prepares a mesh in
// Start, then picks a new destination in Update whenever the agent arrives.
void Billboard::Awake() {
    originalRotation = transform().eulerAngles();
}

void Billboard::LateUpdate() {
    if (!camera_ || !camera_->gameObject().activeInHierarchy()) {
        GameObject* cam = world().FindWithTag("MainCamera");
        if (!cam) return;
        camera_ = &cam->transform();  // found once; looked for again only if it goes
    }
    Transform& c = *camera_;
    if (billboardType == BillboardType::LookAtCamera)
        transform().LookAt(c.position(), Vector3(0, 1, 0));
    else
        transform().LookAt(transform().position() + c.forward(), Vector3(0, 1, 0));
    Vector3 e = transform().eulerAngles();
    if (lockX) e.x = originalRotation.x;
    if (lockY) e.y = originalRotation.y;
    if (lockZ) e.z = originalRotation.z;
    transform().SetEulerAngles(e);
}

void Rotation::Start() {
    axisVector = axis == Axis::X   ? Vector3(1, 0, 0)
                 : axis == Axis::Y ? Vector3(0, 1, 0)
                                   : Vector3(0, 0, 1);
}

void Rotation::FixedUpdate() {
    float deg = rotationSpeed * time().fixedDeltaTime;
    // Multiplying on the right turns about the object's own axis, and normalising stops rounding
    // errors from building up over many steps.
    transform().localRotation =
        glm::normalize(transform().localRotation * glm::angleAxis(glm::radians(deg), axisVector));
}

void CDRotation::Update() {
    transform().localRotation =
        glm::normalize(transform().localRotation *
                       glm::angleAxis(glm::radians(-speed * time().deltaTime), Vector3(0, 0, 1)));
}

void RandomMovement::Start() {
    random_.Seed(std::hash<std::string>{}(gameObject().name));
    if (!agent) agent = GetComponent<NavMeshAgent>();
    Vector3 centre = centrePoint ? centrePoint->position() : transform().position();
    // Comes before Warp, so that the agent has a mesh to be placed on.
    EnsureNavArea(world(), centre);
    if (NavMeshAgent* a = agent.get()) a->Warp(transform().position());
}

bool RandomMovement::RandomPoint(const Vector3& centre, float radius, Vector3& result) {
    Random& rng = random_;
    Vector3 p;
    // Draws from a cube and rejects what falls outside the sphere, which spreads points evenly;
    // about half the draws pass.
    do {  // inside the unit sphere
        p = Vector3(rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f), rng.Range(-1.f, 1.f));
    } while (glm::dot(p, p) > 1);
    auto* nav = world().GetSystem<NavigationSystem>();
    // The offset also goes up and down, so at radius 20 many points hang too far from the ground
    // for the 1 m search and fail.
    return nav && nav->SamplePosition(centre + p * radius, 1, result);
}

void RandomMovement::Update() {
    NavMeshAgent* a = agent.get();
    if (!a || a->remainingDistance() > a->stoppingDistance) return;
    // Without a centrePoint the circle moves along with the walker.
    Vector3 centre = centrePoint ? centrePoint->position() : transform().position();
    Vector3 point;
    if (RandomPoint(centre, range, point) && a->SetDestination(point)) ++destinationsChosen;
}

}  // namespace boleia
