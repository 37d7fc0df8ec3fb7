// REF paths: every root and step form, on a small tree.
#include <gtest/gtest.h>

#include <map>

#include "platform/automation/ref_path.h"
#include "platform/automation/script_driver.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Builds a small object tree, hands reference strings to ResolveRef and checks the object, field
// value or error that comes back. RefTest makes a fresh world with one Frete for each test, so a
// test can add objects or change fields without touching the next. Frete's listed fields give the
// paths a number, a list of records, a map, an object reference and a template to walk into. The
// script tests near the end step a ScriptDriver frame by frame and collect its failure lines
// through the print callback.
class Frete : public Behaviour {
public:
    struct Ponto {
        Ref<GameObject> pontoStart;
        std::string nome;
        BOLEIA_RECORD(pontoStart, nome)
    };
    std::vector<Ponto> pontos;
    Ref<GameObject> painel;
    // 12.5 is exact in a float, so the tests can compare it as a double without a tolerance.
    float preco = 12.5f;
    std::map<uint64_t, Ref<GameObject>> porCliente;
    Prefab modelo;
    BOLEIA_FIELDS(Frete, pontos, painel, preco, porCliente, modelo)
};

struct RefTest : ::testing::Test {
    test::TestWorld t;
    GameObject *root, *panel, *button, *deep;
    // Creation order matters: Painel is made before Second, which makes it child #0 of Canvas.
    // Sistema is a separate scene root that comes after Canvas.
    void SetUp() override {
        World& w = t.world();
        root = w.CreateObject("Canvas");
        panel = w.CreateObject("Painel", &root->transform());
        button = w.CreateObject("OnPlay", &panel->transform());
        w.CreateObject("Second", &root->transform());
        deep = w.CreateObject("Fundo", &button->transform());
        deep->tag = "Truck";
        auto* frete = w.CreateObject("Sistema")->AddComponent<Frete>();
        frete->painel = panel;
        frete->pontos = {{root, "a"}, {deep, "b"}};
    }
    // Resolves a reference that must succeed. It uses EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    GameObject* Object(const char* ref) {
        RefResult r = ResolveRef(t.world(), ref);
        EXPECT_TRUE(r.ok()) << ref << ": " << r.error;
        return r.object;
    }
};

TEST_F(RefTest, EveryFormFindsItsObject) {
    struct Case {
        const char* ref;
        GameObject* const* expected;
    } cases[] = {
        {"Canvas/Painel/OnPlay", &button},
        {"Canvas/*/OnPlay", &button},
        {"Canvas/#0/#0", &button},
        {"Canvas/**/Fundo", &deep},
        {"**/OnPlay", &button},
        {"#Truck", &deep},
        {"Frete.painel/OnPlay", &button},
        {"Frete.pontos[1].pontoStart", &deep},
        {"Canvas/**", &root},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Object(c.ref), *c.expected) << c.ref;
    }
}

TEST_F(RefTest, FieldsAndMisses) {
    RefResult price = ResolveRef(t.world(), "Frete.preco");
    // ASSERT stops the test here, since the next line dereferences the field.
    ASSERT_TRUE(price.field);
    EXPECT_DOUBLE_EQ(price.field->number, 12.5);
    EXPECT_EQ(ResolveRef(t.world(), "Frete.pontos[0].nome").field->text, "a");
    // Each miss must come back as a failed result: unknown names, a child or list index past the
    // end (pontos has two entries), an index that is not a number, an unknown tag.
    for (const char* miss : {"Nada", "Canvas/Nada", "Canvas/#9", "Frete.nada", "Frete.pontos[5]",
                             "Frete.pontos[x]", "Outro.campo", "#Sem", "", "**/Nada"})
        EXPECT_FALSE(ResolveRef(t.world(), miss).ok()) << miss;
}

// Maps read as records named by their keys; a template reads as its name, an empty one as null.
TEST_F(RefTest, MapEntriesByKeyAndTemplatesByName) {
    auto* frete = t.world().FindObjectOfType<Frete>();
    // With only two entries, 7 can match as a key but not as a position, and 3 matches neither.
    frete->porCliente = {{0, root}, {7, deep}};
    EXPECT_EQ(Object("Frete.porCliente.7"), deep);
    EXPECT_EQ(Object("Frete.porCliente.0/Painel"), panel);
    EXPECT_FALSE(ResolveRef(t.world(), "Frete.porCliente.3").ok());
    // An empty template still resolves: the result is ok and holds a Null field, unlike a field
    // that does not exist.
    RefResult empty = ResolveRef(t.world(), "Frete.modelo");
    ASSERT_TRUE(empty.ok()) << empty.error;
    EXPECT_EQ(empty.field->kind, FieldValue::Kind::Null);
    frete->modelo = Prefab{"Reboque", [](GameObject&) {}};
    EXPECT_EQ(ResolveRef(t.world(), "Frete.modelo").field->text, "Reboque");
}

// Behaviour roots without a field: the first live instance (active first), or the k-th in
// scene order (each object before its children, inactive ones counted); a scene root of the
// same name wins over the bare form.
TEST_F(RefTest, BehaviourRootsByInstance) {
    World& w = t.world();
    // Created after Sistema but placed under Canvas, so it becomes Frete[0]: the index follows the
    // tree, not the time of creation.
    GameObject* off = w.CreateObject("Desligado", &root->transform());  // before "Sistema"
    // The prices 1, 12.5 and 3 differ, so reading preco tells which instance was reached.
    off->AddComponent<Frete>()->preco = 1;
    off->SetActive(false);
    GameObject* last = w.CreateObject("Outro");
    last->AddComponent<Frete>()->preco = 3;
    GameObject* child = w.CreateObject("Filho", &last->transform());
    GameObject* sistema = w.Find("Sistema");
    struct Case {
        const char* ref;
        // Null marks a reference that must fail, as Frete/OnPlay does: the bare name leads to
        // Sistema, which has no children.
        GameObject* expected;
    };
    for (Case c : {Case{"Frete", sistema},
                   {"Frete[0]", off},
                   {"Frete[1]", sistema},
                   {"Frete[2]", last},
                   {"Frete[2]/Filho", child},
                   {"Frete/OnPlay", nullptr},
                   {"Frete[1].painel/OnPlay", button}}) {
        RefResult r = ResolveRef(w, c.ref);
        if (!c.expected) {
            EXPECT_FALSE(r.ok()) << c.ref;
            continue;
        }
        EXPECT_TRUE(r.ok()) << c.ref << ": " << r.error;
        EXPECT_EQ(r.object, c.expected) << c.ref;
    }
    EXPECT_DOUBLE_EQ(ResolveRef(w, "Frete[0].preco").field->number, 1);
    EXPECT_DOUBLE_EQ(ResolveRef(w, "Frete[2].preco").field->number, 3);
    EXPECT_DOUBLE_EQ(ResolveRef(w, "Frete.preco").field->number, 12.5);

    // Valid indexes are 0 to 2; the count in the message includes the inactive instance.
    RefResult beyond = ResolveRef(w, "Frete[3]");
    EXPECT_EQ(beyond.error, "Frete[3] out of range (3 live)");
    // Outro exists as a scene object, yet Outro[0] fails because an index applies to behaviour
    // names only.
    for (const char* bad : {"Frete[x]", "Frete[1", "Frete[1]x", "Frete[-1]", "Outro[0]", "[0]"})
        EXPECT_FALSE(ResolveRef(w, bad).ok()) << bad;
    EXPECT_EQ(ResolveRef(w, "Nada").error, "no scene root or behaviour named 'Nada'");

    // A scene root called like the behaviour keeps its meaning as a root.
    GameObject* named = w.CreateObject("Frete");
    // Only the bare name changes meaning. The indexed form and the field form below still reach
    // the behaviour on Sistema.
    EXPECT_EQ(Object("Frete"), named);
    EXPECT_EQ(Object("Frete[1]"), sistema);
    EXPECT_DOUBLE_EQ(ResolveRef(w, "Frete.preco").field->number, 12.5);
}

// The escaped quotes stay in the word as plain quotes, and the blank after the closing quote adds
// no empty word.
TEST(SplitWords, QuotesGroupBlanksAndEscapes) {
    std::string error;
    EXPECT_EQ(SplitWords(R"(type **/Nome "Zé da \"Boleia\"" )", &error),
              (std::vector<std::string>{"type", "**/Nome", "Zé da \"Boleia\""}));
    EXPECT_TRUE(SplitWords("click \"open", &error).empty());
    EXPECT_EQ(error, "unclosed double quote");
}

}  // namespace
}  // namespace boleia

namespace boleia {
TEST_F(RefTest, RememberedValuesAndTheirMultiplesAreExpected) {
    ScriptDriver driver;
    std::vector<std::string> out;
    driver.print = [&](const std::string& s) { out.push_back(s); };
    driver.LoadText(
        "remember p Frete.preco\n"
        "remember n Frete.pontos[1].nome\n"
        "expect-field Frete.preco $p\n"
        "expect-field Frete.preco $p*2\n"
        "expect-field Frete.pontos[1].nome $n\n"
        "expect-field Frete.preco $q\n"
        "remember z Frete.nada\n");
    // The frame limit keeps a script that never ends from hanging the test.
    for (int frames = 0; frames < 20 && driver.Step(t.world()); ++frames) t.Step();
    EXPECT_EQ(driver.passed(), 4);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], "line 4: expect-field Frete.preco $p*2: found 12.5, expected 25");
    EXPECT_EQ(out[1], "line 6: expect-field Frete.preco $q: nothing remembered as q");
    // Only the start of the message is checked: rfind from position 0 can match nowhere else.
    EXPECT_EQ(out[2].rfind("line 7: remember z Frete.nada: ", 0), 0u) << out[2];
}

namespace {

TEST(ScriptCommands, RegisteredCommandsRunOverFramesAndReportFailures) {
    test::TestWorld t;
    int calls = 0;
    // The driver calls the handler once per frame until it returns true or fails.
    RegisterCommand({"count-to", "count-to N", "ends on its Nth frame", [&](CommandCall& call) {
                         const auto& w = call.words;
                         // words holds the command's own name first, so one argument makes two
                         // words.
                         if (w.size() != 2) return call.Fail("usage: count-to N");
                         // The count restarts on a line's first frame; for N = 3 the calls then
                         // reach 1, 2 and 3, and the third ends the command.
                         if (call.first) calls = 0;
                         return ++calls >= std::stoi(w[1]);
                     }});
    ScriptDriver driver;
    std::vector<std::string> out;
    driver.print = [&](const std::string& s) { out.push_back(s); };
    driver.LoadText("count-to 3\ncount-to\n");
    int frames = 0;
    while (frames < 20) {
        t.Step();
        ++frames;
        if (!driver.Step(t.world())) break;
    }
    // Still 3 after the second line, because its usage check fails before the counter is reset.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(driver.passed(), 1);
    EXPECT_EQ(driver.failed(), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "line 2: count-to: usage: count-to N");
}

}  // namespace
}  // namespace boleia
