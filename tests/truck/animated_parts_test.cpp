// Moving parts offline: the dependency rules of AnimationsController and OpenDoors, the
// buttons' colours and locks, the poses, the driver model, and the game's vehicles wired with
// their doors, tipper, rear door, bus door, ramp and trailer doors.
#include <gtest/gtest.h>

#include "content/vehicles/AnimationButtons.h"
#include "content/vehicles/GameVehicles.h"
#include "platform/core/log.h"
#include "support/test_world.h"
#include "truck/AnimationsController.h"
#include "truck/AnimationsNetworkSync.h"
#include "truck/OpenDoors.h"

namespace boleia {
namespace {

// [SECTION] AnimationsController

using Moving = AnimationsController::AnimatedObject;

// A part that turns about an axis by an angle; a negative angle turns it the other way, as the
// tipper's -45 does.
Moving Turning(Transform* t, Vector3 axis, float degrees = 90) {
    Moving m;
    m.objectTransform = t;
    m.rotationAxis = axis;
    m.rotationAngle = degrees;
    return m;
}

// The flag makes the controller move the part by the offset and leave its rotation alone; without
// it the offset would not be what is played.
Moving Sliding(Transform* t, Vector3 offset) {
    Moving m;
    m.objectTransform = t;
    m.positionOffset = offset;
    m.usePositionInstead = true;
    return m;
}

// A body with three groups: 0 the tailgate (held open while 1 is active), 1 the tipper (needs
// 0 active), 2 a sliding door on its own; with buttons in a container.
struct Rig {
    // Owns every object the raw pointers below refer to, so those pointers are good for as long as
    // the rig is.
    test::TestWorld tw{0.02f};
    AnimationsController* c = nullptr;
    Transform *gate = nullptr, *body = nullptr, *door = nullptr;

    // `seconds` is how long one full move takes. It becomes a speed of 1 / seconds, so the default
    // 0.1 s gives 10 and a move spans about five 0.02 s frames. The tests wait 0.2 s to be well
    // past the end.
    explicit Rig(float seconds = 0.1f) {
        World& w = tw.world();
        GameObject* canvas = CreateCanvas(w, "Hud");
        // The controller looks for its button container by this name, so the panel has to exist
        // before the steps below run. A world without it gets no buttons at all.
        CreatePanel(&canvas->transform(), "UI_AnimationButtons", Color::Clear());
        GameObject* root = w.CreateObject("Caminhao");
        gate = &w.CreateObject("TampaPivo", &root->transform())->transform();
        body = &w.CreateObject("Cacamba", &root->transform())->transform();
        door = &w.CreateObject("Porta", &root->transform())->transform();
        // A rest position other than zero shows that the slide is added to the rest pose: (1, 0,
        // 0) plus (0, 0, -1) must give (1, 0, -1), and closing must return to x = 1.
        door->localPosition = {1, 0, 0};
        c = root->AddComponent<AnimationsController>();
        c->buttonPrefab = content::AnimationButtonPrefab();
        AnimationsController::AnimationGroup tampa, cacamba, porta;
        tampa.animationName = "Tampa";
        tampa.animatedObjects = {Turning(gate, {1, 0, 0})};
        // Rule indices are positions in the `animations` list filled below, so reordering that
        // list changes what the rules mean. Here 1 is the tipper, and the tipper's dependencyIndex
        // 0 is this tailgate.
        tampa.cannotDeactivateIfActiveIndex = 1;
        cacamba.animationName = "Caçamba";
        cacamba.animatedObjects = {Turning(body, {1, 0, 0}, -45)};
        cacamba.dependencyIndex = 0;
        porta.animationName = "Porta";
        porta.animatedObjects = {Sliding(door, {0, 0, -1})};
        // The speed is set on the local groups because the list below takes copies; changing them
        // after that would have no effect on the controller.
        for (auto* g : {&tampa, &cacamba, &porta}) g->customSpeed = 1 / seconds;
        c->animations = {tampa, cacamba, porta};
        root->AddComponent<AnimationsNetworkSync>();
        tw.Step(3);  // rest poses one frame after start, buttons one frame later
    }
    Button* ButtonOf(int i) { return c->animations[size_t(i)].uiButton.get(); }
    Color ColorOf(int i) { return c->animations[size_t(i)].buttonImage->color; }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // and its later checks may fail too. The button number in the message tells which press was
    // refused.
    void Press(int i) { ASSERT_TRUE(ButtonOf(i)->Press()) << "button " << i; }
};

TEST(AnimationsControllerTest, ButtonsAreMadeUnderTheContainerNamedAfterTheirGroups) {
    Rig r;
    ASSERT_TRUE(r.c->pivotCaptured);
    ASSERT_TRUE(r.c->Offline);
    GameObject* container = r.tw.world().Find("Hud/UI_AnimationButtons");
    ASSERT_NE(container, nullptr);
    Transform* box = &container->transform();
    // Asserted, not just expected, because the lines below take child 1 and would have nothing to
    // read in a shorter list.
    ASSERT_EQ(box->childCount(), 3);
    // Child order follows group order, and both the object's name and its label come from
    // animationName, accented letters included.
    EXPECT_EQ(box->GetChild(1)->gameObject().name, "Caçamba");
    EXPECT_EQ(box->GetChild(1)->FindDescendant("Text")->GetComponent<Text>()->text, "Caçamba");
}

// Walks one full cycle: at rest, tailgate moving, tailgate open, tipper up, tipper down again.
// Each stage relies on the state left by the one before, so the blocks cannot be reordered.
TEST(AnimationsControllerTest, DependencyRulesDecideWhichButtonsWork) {
    Rig r;
    const Color green{0, 1, 0, 1}, white{1, 1, 1, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    // At rest: the tipper waits for the tailgate; its button shows the disabled colour.
    EXPECT_TRUE(r.ButtonOf(0)->interactable);
    EXPECT_FALSE(r.ButtonOf(1)->interactable);
    EXPECT_EQ(r.ColorOf(0), white);
    EXPECT_EQ(r.ColorOf(1), grey);
    // Press reports false on a locked button, so the lock holds against the click itself and is
    // more than a colour.
    EXPECT_FALSE(r.ButtonOf(1)->Press());

    r.Press(0);
    // One frame is 0.02 s of a 0.1 s move, so the tailgate is surely still on its way when the
    // locks are checked.
    r.tw.Step();
    // Moving: the tailgate's button and every button that points at it are locked.
    EXPECT_TRUE(r.c->animations[0].isAnimating);
    EXPECT_FALSE(r.ButtonOf(0)->interactable);
    EXPECT_FALSE(r.ButtonOf(1)->interactable);
    EXPECT_TRUE(r.ButtonOf(2)->interactable) << "the door does not depend on the tailgate";
    // Ten frames, twice the length of the move. The tailgate is now active and at rest, which is
    // what the tipper's dependency asks for.
    r.tw.StepSeconds(0.2f);
    ASSERT_TRUE(r.c->animations[0].isActive);
    EXPECT_EQ(r.ColorOf(0), green);
    EXPECT_TRUE(r.ButtonOf(1)->interactable);

    r.Press(1);
    r.tw.StepSeconds(0.2f);
    ASSERT_TRUE(r.c->animations[1].isActive);
    // The tailgate cannot close under the raised body.
    EXPECT_FALSE(r.c->CanUse(0));
    EXPECT_EQ(r.ColorOf(0), grey);
    // Goes round the locked button and asks through the sync component, so the refusal has to come
    // from the rule itself. Offline there is no server to wait for; the 0.2 s would be enough for
    // the tailgate to close if the toggle were let through.
    r.c->GetComponent<AnimationsNetworkSync>()->RequestToggleAnimation(0);
    r.tw.StepSeconds(0.2f);
    EXPECT_TRUE(r.c->animations[0].isActive) << "a refused toggle by name changes nothing";

    // The second press on the same button lowers the tipper. Once it is no longer active, nothing
    // holds the tailgate open any more.
    r.Press(1);
    r.tw.StepSeconds(0.2f);
    EXPECT_FALSE(r.c->animations[1].isActive);
    EXPECT_TRUE(r.c->CanUse(0));
}

TEST(AnimationsControllerTest, PartsReachTheirActivePoseAndComeBackExactly) {
    Rig r;
    r.Press(0);
    r.tw.StepSeconds(0.2f);
    // The tipper can only be pressed after the tailgate has finished opening. The sliding door has
    // no rule and may move in the same frames.
    r.Press(1);
    r.Press(2);
    r.tw.StepSeconds(0.2f);
    const Quaternion tipped = glm::angleAxis(glm::radians(-45.f), Vector3(1, 0, 0));
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // dropped; 1 means the two poses agree.
    EXPECT_NEAR(std::abs(glm::dot(r.body->localRotation, tipped)), 1, 1e-6);
    // Compared without a tolerance: a finished move must land on its pose exactly, with no
    // remainder from the last frame, or repeated opening and closing would make the part drift.
    EXPECT_EQ(r.door->localPosition, Vector3(1, 0, -1));
    r.Press(2);
    r.tw.StepSeconds(0.2f);
    EXPECT_EQ(r.door->localPosition, Vector3(1, 0, 0));
}

TEST(AnimationsControllerTest, DefaultSpeedFinishesInOneNinetiethOfASecond) {
    Rig r;
    // A negative speed selects the controller's default in place of the rig's 10 per second. At 90
    // per second a move takes about 0.011 s.
    r.c->animations[2].customSpeed = -1;
    r.Press(2);
    r.tw.Step();  // one 0.02 s frame is past 1/90 s
    r.tw.Step();
    EXPECT_TRUE(r.c->animations[2].isActive);
    EXPECT_FALSE(r.c->animations[2].isAnimating);
}

TEST(AnimationsControllerTest, HiddenWhileActiveComesBackAtRest) {
    Rig r;
    GameObject* load = r.tw.world().CreateObject("Carga");
    // The object stands outside the vehicle's hierarchy, so its visibility can only change through
    // this reference and not through a parent.
    r.c->animations[2].esconderQuandoAtivo = load;
    r.Press(2);
    r.tw.Step();
    EXPECT_FALSE(load->activeSelf()) << "hidden as soon as it moves toward active";
    r.tw.StepSeconds(0.2f);
    r.Press(2);
    r.tw.Step();
    EXPECT_FALSE(load->activeSelf()) << "still hidden while it moves back";
    r.tw.StepSeconds(0.2f);
    EXPECT_TRUE(load->activeSelf());
}

// Calls ToggleFromNetwork directly, with no session and no buttons. Each refused call is followed
// by enough frames for a wrongly accepted one to show.
TEST(AnimationsControllerTest, NetworkTogglesNeedCapturedPosesAndAValidIndex) {
    test::TestWorld tw{0.02f};
    GameObject* root = tw.world().CreateObject("Caminhao");
    Transform* door = &tw.world().CreateObject("Porta", &root->transform())->transform();
    auto* c = root->AddComponent<AnimationsController>();
    AnimationsController::AnimationGroup g;
    g.animatedObjects = {Turning(door, {0, 1, 0})};
    c->animations = {g};
    c->ToggleFromNetwork(0);  // before the rest poses: dropped
    tw.Step(3);
    EXPECT_FALSE(c->animations[0].isActive);
    // The rest poses are captured by now, so the index is the only reason left to refuse. With one
    // group, 0 is the only valid value; 5 lies past the end and -1 before the start.
    c->ToggleFromNetwork(5);
    c->ToggleFromNetwork(-1);
    tw.Step(3);
    EXPECT_FALSE(c->animations[0].isActive);
    c->ToggleFromNetwork(0);
    c->ToggleFromNetwork(0);  // arrives while moving: plays after the first, not lost
    tw.Step(6);
    // Had the second toggle been dropped, the group would have stayed active after the first.
    EXPECT_FALSE(c->animations[0].isActive) << "two toggles: back at rest";
}

// A late joiner's state list arrives through the call's own reader: a list of another length
// than this copy's groups is cut to the shorter of the two.
void FullSync(AnimationsNetworkSync& sync, std::vector<bool> states) {
    net::Bytes bytes;
    net::ByteWriter w(bytes);
    net::BufferSerializer s(w);
    // The list is packed as an optional because bytes written here must have the same layout as
    // the argument the call reads back.
    std::optional<std::vector<bool>> arg = std::move(states);
    net::Serialize(s, arg);
    // The reader is handed the buffer's address and length, so everything has to be written before
    // this line and `bytes` must stay alive until Invoke returns.
    net::ByteReader reader(bytes.data(), bytes.size());
    ASSERT_TRUE(sync.SendFullSyncClientRpc.Invoke(reader, 0));
}

TEST(AnimationsControllerTest, FullSyncIsCutToTheLocalGroups) {
    Rig longer;
    FullSync(*longer.c->GetComponent<AnimationsNetworkSync>(), {true, true, false, true, true});
    longer.tw.StepSeconds(0.5f);
    EXPECT_EQ(longer.c->States(), (std::vector<bool>{true, true, false}));
    Rig shorter;
    FullSync(*shorter.c->GetComponent<AnimationsNetworkSync>(), {true});
    shorter.tw.StepSeconds(0.5f);
    EXPECT_EQ(shorter.c->States(), (std::vector<bool>{true, false, false}));
    Rig empty;
    FullSync(*empty.c->GetComponent<AnimationsNetworkSync>(), {});
    empty.tw.StepSeconds(0.5f);
    EXPECT_EQ(empty.c->States(), (std::vector<bool>{false, false, false}));
}

TEST(AnimationsControllerTest, WithoutContainerOrTemplateNoButtonsAndNoCrash) {
    test::TestWorld tw{0.02f};
    GameObject* root = tw.world().CreateObject("Caminhao");
    auto* c = root->AddComponent<AnimationsController>();
    AnimationsController::AnimationGroup g;
    // One default-made entry whose objectTransform is empty, which is different from a group with
    // no entries.
    g.animatedObjects = {{}};  // an entry without a part is skipped
    c->animations = {g};
    c->buttonPrefab = content::AnimationButtonPrefab();
    tw.Step(3);
    EXPECT_FALSE(c->animations[0].uiButton);
    c->ToggleFromNetwork(0);
    tw.Step(3);
    // A group with nothing to move still completes its toggle, so its state can be relied on by
    // rules and sync even when the part is absent.
    EXPECT_TRUE(c->animations[0].isActive);
}

// [SECTION] OpenDoors

struct DoorRig {
    // As in the rig above, this world owns everything the raw pointers refer to.
    test::TestWorld tw{0.02f};
    OpenDoors* d = nullptr;
    Transform *right = nullptr, *left = nullptr, *lid = nullptr;
    DoorRig() {
        World& w = tw.world();
        GameObject* canvas = CreateCanvas(w, "Hud");
        // OpenDoors looks for a container of another name than AnimationsController does, so the
        // two sets of buttons do not share a panel.
        CreatePanel(&canvas->transform(), "PanelAnims", Color::Clear());
        GameObject* root = w.CreateObject("Reboque");
        right = &w.CreateObject("Direita", &root->transform())->transform();
        left = &w.CreateObject("Esquerda", &root->transform())->transform();
        lid = &w.CreateObject("Tampa", &root->transform())->transform();
        d = root->AddComponent<OpenDoors>();
        d->buttonPrefab = content::AnimationButtonPrefab();
        // Degrees per second: 170 degrees take about 0.19 s, well inside the 0.5 s the tests wait.
        d->rotationSpeed = 900;
        OpenDoors::RotatableObject r, l, t;
        r.name = "Porta dir.", r.objectToRotate = right, r.angle = -170;
        // The two rules form a pair by position in `objects`: the left door (1) opens only while
        // the right one (0) is open, and the right one cannot close while the left is open. This
        // is the overlap of real double doors.
        r.cannotCloseIfIndexOpen = 1;
        l.name = "Porta esq.", l.objectToRotate = left, l.angle = 170;
        l.dependencyIndex = 0;
        t.name = "Tampa", t.objectToRotate = lid, t.angle = 0;  // angle 0: open from the start
        d->objects = {r, l, t};
        tw.Step(3);
    }
};

TEST(OpenDoorsTest, RulesRefusalsAndTheirLogLines) {
    DoorRig r;
    EXPECT_TRUE(r.d->objects[2].isRotated) << "a part with angle 0 counts as open at start";
    EXPECT_FALSE(r.d->objects[0].isRotated);
    ASSERT_TRUE(r.d->objects[1].buttonUI);
    EXPECT_FALSE(r.d->objects[1].buttonUI->interactable);

    // Calls the method directly because the button is locked. The log was cleared when this rig's
    // world was made, so a matching line can only come from this test.
    r.d->TryRotate(1);
    EXPECT_TRUE(
        Log::Contains("Porta esq. NÃO pode ABRIR porque depende de Porta dir. estar ABERTO."));
    EXPECT_FALSE(r.d->objects[1].isRotating);

    ASSERT_TRUE(r.d->objects[0].buttonUI->Press());
    // One frame at 900 degrees per second is 18 of the 170 degrees, so door 0 is still turning.
    r.tw.Step();
    EXPECT_FALSE(r.d->objects[1].buttonUI->interactable) << "locked while its dependency turns";
    r.tw.StepSeconds(0.5f);
    ASSERT_TRUE(r.d->objects[0].isRotated);
    // The part names no axis, so the expected pose turns about the vertical, the component's
    // default.
    const Quaternion open = glm::angleAxis(glm::radians(-170.f), Vector3(0, 1, 0));
    EXPECT_NEAR(std::abs(glm::dot(r.right->localRotation, open)), 1, 1e-6);
    ASSERT_TRUE(r.d->objects[1].buttonUI->Press());
    r.tw.StepSeconds(0.5f);
    ASSERT_TRUE(r.d->objects[1].isRotated);

    r.d->TryRotate(0);
    EXPECT_TRUE(Log::Contains("Porta dir. NÃO pode FECHAR porque Porta esq. está ABERTO."));
    r.tw.StepSeconds(0.5f);
    EXPECT_TRUE(r.d->objects[0].isRotated);
    // Closes the left door first, the only order the rules allow; after that the right door may
    // close and must end at its rest rotation, the identity.
    r.d->TryRotate(1);
    r.tw.StepSeconds(0.5f);
    r.d->TryRotate(0);
    r.tw.StepSeconds(0.5f);
    EXPECT_FALSE(r.d->objects[0].isRotated);
    EXPECT_NEAR(std::abs(glm::dot(r.right->localRotation, QuaternionIdentity())), 1, 1e-6);
}

TEST(OpenDoorsTest, TurningTakesAngleOverSpeed) {
    DoorRig r;
    r.d->rotationSpeed = 170;  // 170 degrees at 170 per second: one second
    r.d->TryRotate(0);
    // 25 frames make 85 of the 170 degrees. The next wait brings the total to 1.1 s, a little past
    // the end so that rounding in the frame time cannot matter.
    r.tw.StepSeconds(0.5f);
    EXPECT_TRUE(r.d->objects[0].isRotating);
    r.tw.StepSeconds(0.6f);
    EXPECT_FALSE(r.d->objects[0].isRotating);
    EXPECT_TRUE(r.d->objects[0].isRotated);
}

// [SECTION] The game's vehicles

struct Expected {
    const char* file;
    // Compared in order, not as a set, because the rules refer to groups by index.
    std::vector<std::string> groups;
};

TEST(AnimatedVehiclesTest, EveryVehicleGetsItsMovingParts) {
    const Expected table[] = {
        {"tractor_unit", {"Porta esq.", "Porta dir."}},
        {"dump_truck", {"Porta esq.", "Porta dir.", "Tampa", "Caçamba"}},
        {"box_truck", {"Porta esq.", "Porta dir.", "Porta traseira"}},
        {"bus", {"Porta"}},
        {"car", {"Porta esq.", "Porta dir."}},
        {"car_towing", {"Porta esq.", "Porta dir."}},
    };
    test::TestWorld tw{0.02f};
    for (const Expected& e : table) {
        // All vehicles are put at the same spot. That is harmless since no frame is stepped: only
        // the wiring done by the template is looked at.
        GameObject* v = tw.world().Instantiate(content::MakeGameVehicleTemplate(e.file), {0, 1, 0},
                                               QuaternionIdentity());
        auto* c = v->GetComponent<AnimationsController>();
        ASSERT_NE(c, nullptr) << e.file;
        std::vector<std::string> names;
        for (const auto& g : c->animations) {
            names.push_back(g.animationName);
            for (const auto& part : g.animatedObjects)
                EXPECT_TRUE(part.objectTransform) << e.file << " " << g.animationName;
        }
        EXPECT_EQ(names, e.groups) << e.file;
        EXPECT_TRUE(c->driver) << e.file << ": the seated driver";
        EXPECT_NE(v->GetComponent<AnimationsNetworkSync>(), nullptr);
        // Turned into a string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(e.file) == "dump_truck") {
            // The two doors take indices 0 and 1, so the tailgate is 2 and the tipper 3. Adding a
            // door to the truck shifts both numbers and the rules with them.
            EXPECT_EQ(c->animations[3].dependencyIndex, 2) << "the tipper needs the tailgate";
            EXPECT_EQ(c->animations[2].cannotDeactivateIfActiveIndex, 3);
        }
    }
}

// Trailer doors are run by OpenDoors and not by AnimationsController, so a trailer is checked for
// a different component than a vehicle.
TEST(AnimatedVehiclesTest, TrailersGetTheirLocalDoorsAndRamp) {
    test::TestWorld tw{0.02f};
    struct Row {
        content::TrailerBody body;
        const char* file;
        std::vector<std::string> doors;
    } rows[] = {
        {content::TrailerBody::Bau,
         "semi_trailer_3axle",
         {"Porta dir. (reboque)", "Porta esq. (reboque)"}},
        {content::TrailerBody::Graneleiro, "semi_trailer_2axle", {}},
        {content::TrailerBody::Bau, "car_trailer", {"Rampa"}},
    };
    for (const Row& row : rows) {
        GameObject* t =
            tw.world().Instantiate(content::MakeGameTrailerTemplate(row.file, row.body, 0),
                                   {0, 1, 0}, QuaternionIdentity());
        auto* d = t->GetComponent<OpenDoors>();
        std::vector<std::string> names;
        // A trailer without doors may lack the component altogether; the names then stay empty and
        // match the empty row.
        if (d)
            for (const auto& o : d->objects) names.push_back(o.name);
        EXPECT_EQ(names, row.doors) << row.file;
        // Searched at any depth and required on every row, the doorless grain trailer included.
        EXPECT_NE(t->transform().FindDescendant("ConexoesReboque"), nullptr) << row.file;
    }
}

}  // namespace
}  // namespace boleia
