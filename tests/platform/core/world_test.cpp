// The object model and frame loop: hook order, activation, destruction, references,
// templates, scenes and time.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/world.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Drives a World through test::TestWorld or through Frame and checks what a caller can see:
// recorded hooks, live references, lookups, transforms, scene events, time values and system
// calls. Recorder components append "tag:hook" strings to the vector that g_events points at, so
// the order of that vector is the order in which the hooks ran. HookTest owns the vector and sets
// the pointer for the length of one test. Hooks run either inside the call that causes them or
// during a frame, so many tests act first, then step, then compare.
std::vector<std::string>* g_events = nullptr;

class Recorder : public Behaviour {
public:
    std::string tag = "r";
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const char* hook) {
        // Tests outside HookTest also add Recorders; g_events is null there and nothing is
        // recorded.
        if (g_events) g_events->push_back(tag + ":" + hook);
    }
    BOLEIA_FIELDS(Recorder, tag)
};

struct HookTest : ::testing::Test {
    std::vector<std::string> events;
    void SetUp() override { g_events = &events; }
    // Runs after the test body's TestWorld is gone but before the vector is, so hooks raised while
    // the world shuts down still have somewhere to write.
    void TearDown() override { g_events = nullptr; }
};

// Each Step at 0.02 yields one FixedUpdate, ahead of Update. The OnDisable and OnEnable in the
// middle come from the two SetActive calls between frames, and Start does not run again after
// them. Destroy is requested before the second Step, yet the object still gets that whole frame
// before its last OnDisable and OnDestroy.
TEST_F(HookTest, OneObjectGoesThroughTheHooksInOrder) {
    test::TestWorld t(0.02f);
    GameObject* go = t.world().CreateObject("A");
    go->AddComponent<Recorder>();
    t.Step();
    go->SetActive(false);
    go->SetActive(true);
    t.world().Destroy(go);
    EXPECT_TRUE(go->IsAlive()) << "destroy waits for the end of the frame";
    t.Step();
    std::vector<std::string> expected = {
        "r:Awake",      "r:OnEnable",  "r:Start",    "r:FixedUpdate", "r:Update",
        "r:LateUpdate", "r:OnDisable", "r:OnEnable", "r:FixedUpdate", "r:Update",
        "r:LateUpdate", "r:OnDisable", "r:OnDestroy"};
    EXPECT_EQ(events, expected);
}

TEST_F(HookTest, BuildersSetFieldsBeforeAwakeAndInactiveObjectsWaitForActivation) {
    test::TestWorld t;
    // Hooks are held back until EndBuild, which lets a builder set fields after AddComponent. A
    // hook that ran inside AddComponent would be recorded under the default tag as "r:Awake".
    t.world().BeginBuild();
    GameObject* a = t.world().CreateObject("A");
    auto* ra = a->AddComponent<Recorder>();
    ra->tag = "a";
    GameObject* b = t.world().CreateObject("B", &a->transform());
    b->AddComponent<Recorder>()->tag = "b";
    // Switched off before EndBuild, so B gets neither Awake nor OnEnable there. Both come later,
    // inside SetActive(true), without a Step.
    b->SetActive(false);
    EXPECT_TRUE(events.empty());
    t.world().EndBuild();
    EXPECT_EQ(events, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    events.clear();
    b->SetActive(true);
    EXPECT_EQ(events, (std::vector<std::string>{"b:Awake", "b:OnEnable"}));
}

TEST_F(HookTest, DeactivatingAParentDisablesChildrenAndDisabledComponentsSkipUpdate) {
    test::TestWorld t;
    GameObject* parent = t.world().CreateObject("P");
    GameObject* child = t.world().CreateObject("C", &parent->transform());
    auto* rc = child->AddComponent<Recorder>();
    rc->tag = "c";
    t.Step();
    events.clear();
    rc->SetEnabled(false);
    // The recorded list must stay at the single OnDisable, which shows that a disabled component
    // gets no Update or other frame hook.
    t.Step();
    EXPECT_EQ(events, (std::vector<std::string>{"c:OnDisable"}));
    rc->SetEnabled(true);
    // Drops the OnEnable that SetEnabled(true) caused, so the next comparison sees only the effect
    // of the parent.
    events.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->activeInHierarchy());
    // Switching off the parent changes the child's state in the hierarchy but leaves the child's
    // own flag alone.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(events, (std::vector<std::string>{"c:OnDisable"}));
}

// After quiet frames the loop still notices whatever becomes ready for Start: a component
// enabled late, an object activated late, one moved under an active parent, one added late.
TEST_F(HookTest, LateEnabledActivatedReparentedAndAddedComponentsStartOnce) {
    test::TestWorld t(0.02f);
    GameObject* a = t.world().CreateObject("A");
    auto* ra = a->AddComponent<Recorder>();
    ra->tag = "a";
    ra->SetEnabled(false);
    GameObject* b = t.world().CreateObject("B");
    b->AddComponent<Recorder>()->tag = "b";
    b->SetActive(false);
    GameObject* hidden = t.world().CreateObject("Hidden");
    hidden->SetActive(false);
    GameObject* c = t.world().CreateObject("C", &hidden->transform());
    c->AddComponent<Recorder>()->tag = "c";
    // Five frames with nothing ready for Start come first, so each later change has to be noticed
    // by a loop that has already gone idle.
    t.Step(5);
    // Picks the Start entries out of the recorded hooks and keeps their order, so a second Start
    // of the same component would show up as an extra entry.
    auto started = [&] {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (e.ends_with(":Start")) out.push_back(e);
        return out;
    };
    EXPECT_TRUE(started().empty());
    ra->SetEnabled(true);
    t.Step(2);
    b->SetActive(true);
    t.Step(2);
    // C was inactive only because of Hidden; moving it to the root is enough to make it start,
    // with no SetActive on C itself.
    c->transform().SetParent(nullptr, true);
    t.Step(2);
    // A second Recorder on the same object, told apart from the first by its tag.
    a->AddComponent<Recorder>()->tag = "d";
    t.Step(2);
    EXPECT_EQ(started(), (std::vector<std::string>{"a:Start", "b:Start", "c:Start", "d:Start"}));
    events.clear();
    t.Step();
    for (const char* update : {"a:Update", "b:Update", "c:Update", "d:Update"})
        EXPECT_NE(std::find(events.begin(), events.end(), update), events.end()) << update;
}

TEST(ObjectModel, RefsReadEmptyAfterDestructionOfObjectOrParent) {
    test::TestWorld t;
    GameObject* parent = t.world().CreateObject("P");
    GameObject* child = t.world().CreateObject("C", &parent->transform());
    Ref<GameObject> refParent = parent, refChild = child;
    Ref<Recorder> refComponent = child->AddComponent<Recorder>();
    t.world().Destroy(parent);
    // Destruction is pending until the end of the frame, so references still read as set here.
    // After the Step the parent, its child and the child's component all read empty.
    EXPECT_TRUE(refChild);
    t.Step();
    EXPECT_FALSE(refParent);
    EXPECT_FALSE(refChild);
    EXPECT_FALSE(refComponent);
    EXPECT_EQ(t.world().Find("C"), nullptr);
}

TEST(ObjectModel, FindByTypeNameAndTagSeesInactiveOnlyWhenAsked) {
    test::TestWorld t;
    GameObject* a = t.world().CreateObject("Truck1");
    a->tag = "Truck";
    a->AddComponent<Recorder>();
    a->SetActive(false);
    EXPECT_EQ(t.world().FindObjectOfType<Recorder>(), nullptr);
    // The true argument widens the search to inactive objects. The name and tag lookups below pass
    // no such argument and miss the object until it is active.
    EXPECT_NE(t.world().FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_EQ(t.world().FindWithTag("Truck"), nullptr);
    EXPECT_EQ(t.world().Find("Truck1"), nullptr);
    a->SetActive(true);
    EXPECT_EQ(t.world().FindWithTag("Truck"), a);
    EXPECT_EQ(t.world().Find("Truck1"), a);
}

TEST(ObjectModel, InstantiateNamesTheCloneAndPlacesItInWorldSpace) {
    test::TestWorld t;
    GameObject* parent = t.world().CreateObject("Parent");
    parent->transform().localPosition = {10, 0, 0};
    // The prefab's function gets a root that already belongs to a world, so it can set fields and
    // create children under it.
    Prefab prefab{"Carreta", [](GameObject& root) {
                      root.tag = "Trailer";
                      root.world().CreateObject("Eixo", &root.transform());
                  }};
    GameObject* clone =
        t.world().Instantiate(prefab, {1, 2, 3}, QuaternionIdentity(), &parent->transform());
    EXPECT_EQ(clone->name, "Carreta(Clone)");
    EXPECT_EQ(clone->tag, "Trailer");
    EXPECT_EQ(clone->transform().childCount(), 1);
    EXPECT_NEAR(clone->transform().position().x, 1, 1e-5);
    // The position given is in world space: with the parent at x = 10, world x = 1 becomes local x
    // = 1 - 10 = -9.
    EXPECT_NEAR(clone->transform().localPosition.x, -9, 1e-5);
}

TEST(Transform, WorldAndLocalPointsRoundTrip) {
    test::TestWorld t;
    GameObject* a = t.world().CreateObject("A");
    a->transform().localPosition = {5, 0, 0};
    a->transform().SetEulerAngles({0, 90, 0});
    GameObject* b = t.world().CreateObject("B", &a->transform());
    b->transform().localPosition = {0, 0, 2};  // forward of A: +X after a 90 degree yaw
    // A sits at x = 5 and its forward axis points along +X, so the local offset of 2 gives x = 5 +
    // 2 = 7 and z = 0.
    Vector3 p = b->transform().position();
    EXPECT_NEAR(p.x, 7, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    Vector3 back = a->transform().InverseTransformPoint(p);
    EXPECT_NEAR(back.z, 2, 1e-4);
    EXPECT_NEAR(a->transform().eulerAngles().y, 90, 1e-3);
}

// [SECTION] Scenes
class SceneCounter : public Behaviour {
public:
    // Shared by all instances and kept between tests, so a test sets it to zero before counting.
    static inline int alive = 0;
    void Awake() override { ++alive; }
    void OnDestroy() override { --alive; }
    BOLEIA_FIELDS(SceneCounter)
};

TEST(Scenes, LoadByNameIgnoresCaseReplacesScenesAndKeepsMarkedObjects) {
    test::TestWorld t;
    World& w = t.world();
    // Build indices follow the order of registration from zero: Boot 0, Menu 1, Online 2.
    // LoadScene(2) below relies on this.
    w.RegisterScene("Boot", [](World&) {});
    w.RegisterScene(
        "Menu", [](World& world) { world.CreateObject("MenuRoot")->AddComponent<SceneCounter>(); });
    w.RegisterScene("Online", [](World& world) { world.CreateObject("OnlineRoot"); });
    std::vector<std::string> loaded, unloaded;
    // The vector's address serves as the subscriber key, and UnsubscribeAll takes the same
    // address.
    w.sceneLoaded.Subscribe(&loaded, [&](const SceneInfo& s) { loaded.push_back(s.name); });
    w.sceneUnloaded.Subscribe(&unloaded, [&](const SceneInfo& s) { unloaded.push_back(s.name); });
    SceneCounter::alive = 0;

    ASSERT_TRUE(w.LoadScene("MENU"));
    EXPECT_EQ(w.activeScene().name, "") << "loads at the end of the frame";
    t.Step();
    EXPECT_EQ(w.activeScene().name, "Menu");
    EXPECT_EQ(w.activeScene().buildIndex, 1);
    EXPECT_EQ(SceneCounter::alive, 1);
    GameObject* kept = w.CreateObject("Kept");
    w.DontDestroyOnLoad(kept);

    // The switch destroys MenuRoot, which brings the counter back to 0 through OnDestroy, while
    // the marked object keeps its identity.
    ASSERT_TRUE(w.LoadScene(2));
    t.Step();
    EXPECT_TRUE(SceneNameEquals(w.activeScene().name, "ONLINE"));
    EXPECT_EQ(SceneCounter::alive, 0);
    EXPECT_EQ(w.Find("MenuRoot"), nullptr);
    EXPECT_EQ(w.Find("Kept"), kept);
    EXPECT_NE(w.Find("OnlineRoot"), nullptr);
    EXPECT_EQ(loaded, (std::vector<std::string>{"Menu", "Online"}));
    // Leaving the unnamed state before the first load raises no unload event.
    EXPECT_EQ(unloaded, (std::vector<std::string>{"Menu"}));

    EXPECT_FALSE(w.LoadScene("Nowhere"));
    EXPECT_FALSE(w.LoadScene(7));
    EXPECT_TRUE(Log::Contains("Nowhere"));
    // The handlers hold references to both vectors, which are destroyed before the world, so they
    // are removed first.
    w.sceneLoaded.UnsubscribeAll(&loaded);
    w.sceneUnloaded.UnsubscribeAll(&unloaded);
}

// [SECTION] Time
struct Counter : Behaviour {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
    BOLEIA_FIELDS(Counter, fixed)
};

TEST(Time, FrameTimeIsCappedScaledAndFixedStepsFollowGameTime) {
    test::TestWorld t;
    World& w = t.world();
    auto* c = w.CreateObject("C")->AddComponent<Counter>();
    w.Frame(0.f);  // Start
    w.Frame(1.f);
    EXPECT_FLOAT_EQ(w.time().deltaTime, 0.333f);
    // 0.333 / 0.02 = 16.65, so 16 whole steps run and the rest is too short for another.
    EXPECT_EQ(c->fixed, 16);  // 0.333 s of 0.02 s steps
    w.time().timeScale = 0.5f;
    double before = w.time().time;
    w.Frame(0.1f);
    // Game time advances by 0.1 * 0.5 = 0.05, while the unscaled delta keeps the full 0.1.
    EXPECT_NEAR(w.time().time - before, 0.05, 1e-6);
    EXPECT_NEAR(w.time().unscaledDeltaTime, 0.1, 1e-6);
    EXPECT_EQ(w.time().frameCount, 3);
}

}  // namespace
}  // namespace boleia

namespace boleia {
namespace {

// A system whose hook adds another system, as a click that spawns the first physics body does.
struct SpawningSystem : WorldSystem {
    int begins = 0;
    void BeginFrame(World& w) override {
        ++begins;
        struct Late : WorldSystem {};
        // True only on the first frame, since the lookup finds a Late system from then on.
        if (!w.GetSystem<Late>())
            for (int i = 0; i < 20; ++i)
                w.AddSystem(std::make_unique<Late>());  // forces reallocation
    }
};

TEST(Systems, AddingSystemsFromInsideAHookIsSafe) {
    test::TestWorld t;
    auto* s = t.world().AddSystem(std::make_unique<SpawningSystem>());
    t.Step(3);
    // One call per frame for three frames: adding twenty systems during the first neither repeats
    // nor drops the hook, and the pointer from AddSystem stays usable.
    EXPECT_EQ(s->begins, 3);
}

}  // namespace
}  // namespace boleia
