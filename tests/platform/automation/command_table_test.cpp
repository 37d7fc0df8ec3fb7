// The command table: every built-in and driving command is in it with its usage and help, the
// README's Scripts section names each, the driver's help comes from it, and misused commands
// fail with their usage texts.
#include "platform/automation/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/automation/script_driver.h"
#include "platform/core/log.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Written out by hand rather than read from the table, so a command that drops out of registration
// is noticed. A new command needs its name here before the table and README tests cover it.
const char* const kScriptCommands[] = {
    "wait",           "wait-scene",     "click",        "type",
    "toggle",         "slide",          "key",          "hold",
    "release",        "expect-scene",   "expect-text",  "expect-active",
    "expect-exists",  "expect-missing", "expect-field", "expect-pref",
    "expect-no-pref", "expect-log",     "wait-text",    "wait-active",
    "wait-exists",    "wait-missing",   "wait-field",   "wait-pref",
    "wait-no-pref",   "wait-log",       "set-pref",     "remember",
    "dump",           "screenshot",     "help",         "drive-to",
    "drive-route",    "stop",           "couple",       "set-field",
};

TEST(CommandTable, EveryCommandIsThereWithItsUsageAndHelp) {
    for (const char* name : kScriptCommands) {
        const ScriptCommand* c = FindCommand(name);
        ASSERT_NE(c, nullptr) << name;
        // The usage must start with the command's own name. With no space in the usage, find gives
        // npos and substr keeps the whole text, so a command without arguments passes too.
        EXPECT_EQ(c->usage.substr(0, c->usage.find(' ')), name);
        EXPECT_FALSE(c->help.empty()) << name;
        // The bare help command prints one line per command, so a line break in a help text would
        // spoil that listing.
        EXPECT_EQ(c->help.find('\n'), std::string::npos) << name;
        EXPECT_TRUE(c->run) << name;
    }
    // The built-ins come first, in their groups, whatever registered itself before.
    EXPECT_EQ(RegisteredCommands().front().name, "wait");
    EXPECT_EQ(FindCommand("fly-to"), nullptr);
}

TEST(CommandTable, TheReadmeScriptsSectionNamesEveryCommand) {
    std::ifstream in(std::string(BOLEIA_CONTENT_DIR) + "/../README.md");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    std::string readme = text.str();
    size_t from = readme.find("### Scripts");
    ASSERT_NE(from, std::string::npos);
    // The section runs to the next second-level heading. The space in the pattern keeps "### "
    // sub-headings from ending it, and if no such heading follows, the count is so large that
    // substr takes the rest of the file.
    std::string section = readme.substr(from, readme.find("\n## ", from) - from);
    for (const char* name : kScriptCommands) {
        // Just the opening backtick is added, so a name quoted together with its arguments is
        // found as well.
        std::string quoted = std::string("`") + name;
        bool found = false;
        for (size_t at = section.find(quoted); at != std::string::npos && !found;
             at = section.find(quoted, at + 1)) {
            // The name must end here. Searching for wait also hits `wait-scene`, where the next
            // character is '-', so that hit is passed over and the search goes on. At the very end
            // of the section the index equals the size, which std::string answers with a null
            // character.
            char next = section[at + quoted.size()];
            found = next == '`' || next == ' ';
        }
        EXPECT_TRUE(found) << name << " is missing from the README's Scripts section";
    }
}

// Runs a script in a fresh world and returns the printed lines. The world and the list that print
// captures are local, so afterwards callers may read the driver's counters but must not step it
// again.
std::vector<std::string> RunScript(const std::string& script, ScriptDriver& driver) {
    test::TestWorld t;
    std::vector<std::string> out;
    driver.print = [&](const std::string& s) { out.push_back(s); };
    driver.LoadText(script);
    // The driver steps before the world, and the run ends when the script does or after 20 frames.
    // A case that waits must therefore time out within those frames, which is why the waits in the
    // misuse table last 0.1 s at most.
    for (int frames = 0; frames < 20 && driver.Step(t.world()); ++frames) t.Step();
    return out;
}

TEST(ScriptHelp, ComesFromTheTable) {
    ScriptDriver driver;
    std::vector<std::string> out = RunScript("fly-to Santos\nhelp wait\nhelp nope\nhelp\n", driver);
    EXPECT_EQ(driver.passed(), 2);
    EXPECT_EQ(driver.failed(), 2);
    // Four lines come before the full listing: the unknown command's failure, the list of names
    // printed along with it, the help for wait, and the failure of help nope, which brings no
    // list. The bare help then adds a line per registered command.
    ASSERT_EQ(out.size(), 4 + RegisteredCommands().size());
    EXPECT_EQ(out[0], "line 1: fly-to Santos: unknown command 'fly-to'");
    EXPECT_EQ(out[1], "commands: " + CommandNames() + " (help NAME explains one)");
    EXPECT_NE(out[1].find("wait, wait-scene, click"), std::string::npos) << out[1];
    EXPECT_NE(out[1].find("couple"), std::string::npos) << out[1];
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(out[2].rfind("wait S ", 0), 0u) << out[2];
    EXPECT_NE(out[2].find(FindCommand("wait")->help), std::string::npos) << out[2];
    EXPECT_EQ(out[3], "line 3: help nope: unknown command 'nope'");
    size_t i = 4;
    // The listing follows the table's own order, so out and the table can be walked side by side
    // from index 4.
    for (const ScriptCommand& c : RegisteredCommands()) EXPECT_EQ(out[i++], HelpLine(c));
}

// Misuse is reported with the texts scripts and their readers rely on.
TEST(ScriptCommands, MisusedCommandsFailWithTheirUsage) {
    struct Case {
        const char* line;
        const char* failure;
    } cases[] = {
        {"wait", "usage: wait S"},
        {"wait soon", "bad seconds 'soon'"},
        {"wait -1", "bad seconds '-1'"},
        {"wait-scene", "usage: wait-scene NAME [S]"},
        {"wait-scene Menu x", "bad seconds 'x'"},
        {"click", "usage: click REF"},
        {"click Nowhere", "no scene root or behaviour named 'Nowhere'"},
        {"type a", "usage: type REF TEXT"},
        {"toggle a", "usage: toggle REF on|off"},
        {"slide a", "usage: slide REF VALUE"},
        {"key", "usage: key|hold|release NAME"},
        {"hold", "usage: key|hold|release NAME"},
        {"release a b", "usage: key|hold|release NAME"},
        {"expect-scene", "usage: expect-scene NAME"},
        {"expect-text a", "usage: expect-text REF TEXT"},
        {"expect-active a", "usage: expect-active REF true|false"},
        {"expect-exists", "usage: expect-exists|expect-missing REF"},
        {"expect-missing", "usage: expect-exists|expect-missing REF"},
        {"expect-field a", "usage: expect-field REF VALUE"},
        {"expect-pref a", "usage: expect-pref KEY VALUE"},
        {"expect-pref nokey 1", "no such key"},
        {"expect-no-pref", "usage: expect-no-pref KEY"},
        {"expect-log", "usage: expect-log TEXT"},
        {"expect-log nothing-like-this", "no log line contains it"},
        {"wait-text a", "usage: wait-text REF TEXT [S]"},
        {"wait-missing a 1 2", "usage: wait-missing REF [S]"},
        {"wait-field a b soon", "bad seconds 'soon'"},
        {"wait-log nothing-like-this 0.1", "after 0.1 s: no log line contains it"},
        {"wait-exists Nowhere 0.05", "after 0.05 s: no scene root or behaviour named 'Nowhere'"},
        {"remember a", "usage: remember NAME REF"},
        {"set-field a", "usage: set-field REF VALUE"},
        {"set-pref a int 1", "set-pref only works before the first other command"},
        {"screenshot", "usage: screenshot FILE"},
        {"screenshot shot.png", "no window to take a screenshot of (headless)"},
        {"help a b", "usage: help [NAME]"},
        {"drive-to", "usage: drive-to REF [S]"},
        {"couple 1 2", "usage: couple [S]"},
    };
    // Each case gets its own driver, so failed() counts that case alone and the reported line
    // number stays 1.
    for (const Case& c : cases) {
        ScriptDriver driver;
        std::vector<std::string> out = RunScript(std::string(c.line) + "\n", driver);
        EXPECT_EQ(driver.failed(), 1) << c.line;
        // An assertion rather than an expectation, since out[0] is read next and an empty list
        // would have no such element.
        ASSERT_EQ(out.size(), 1u) << c.line;
        EXPECT_EQ(out[0], std::string("line 1: ") + c.line + ": " + c.failure);
    }
}

// A wait-… twin passes on the frame its expectation comes true, and keeps the script waiting
// until then.
class LateSign : public Behaviour {
public:
    int framesLeft = 6;
    void Update() override {
        // Acts once, on the update that brings the counter to 0: from 6, five updates return early
        // and the sixth goes on. The first test keeps the counter at 0 from then on, so the text
        // and the log line are not produced again.
        if (framesLeft <= 0 || --framesLeft != 0) return;
        if (Text* t = gameObject().GetComponent<Text>()) t->text = "Sala pronta";
        Log::Info("sala pronta para entrar");
    }
    // Lists framesLeft as a field, the one the script below reads as LateSign.framesLeft.
    BOLEIA_FIELDS(LateSign, framesLeft)
};

TEST(ScriptCommands, WaitTwinsPassOnceTheirExpectationHolds) {
    test::TestWorld t;
    GameObject* sign = t.world().CreateObject("Placa");
    sign->AddComponent<Text>()->text = "Aguarde";
    sign->AddComponent<LateSign>();
    ScriptDriver driver;
    std::vector<std::string> out;
    driver.print = [&](const std::string& s) { out.push_back(s); };
    // The sign changes its text, its counter and the log in a single update. Once the first wait
    // passes, the other three commands are already true, and wait-log has to accept a line logged
    // before it began.
    driver.LoadText(
        "wait-text Placa \"Sala pronta\" 5\nwait-log \"pronta para entrar\"\n"
        "wait-field LateSign.framesLeft 0 1\nexpect-text Placa \"Sala pronta\"\n");
    int frames = 0;
    // Frames counts the world steps taken before the script ended. The sign needs several updates
    // to change, so a very low count means the first wait did not wait, and 100 means the script
    // never finished.
    for (; frames < 100 && driver.Step(t.world()); ++frames) t.Step();
    // A script without failures may print nothing, so the first line is read only if there is one.
    EXPECT_EQ(driver.failed(), 0) << (out.empty() ? "" : out[0]);
    EXPECT_EQ(driver.passed(), 4);
    EXPECT_GE(frames, 5) << "the first wait ended before the text changed";
    EXPECT_LT(frames, 100) << "the script never ended";
}

}  // namespace
}  // namespace boleia
