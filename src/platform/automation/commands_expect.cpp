// Script commands that check the game: the scene, texts, objects, fields, stored preferences
// and the log. Each passes or fails at once, saying what it found.
#include "platform/automation/builtin_commands.h"

#include <cstdio>

#include "platform/automation/ref_path.h"
#include "platform/automation/script_driver.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_system.h"

namespace boleia::commands {

namespace {

// expect-scene NAME
bool ExpectScene(CommandCall& call) {
    // Need has already stored the usage failure when it returns false, so returning true here ends
    // the command as failed. The handlers below use the same pattern, and none of them returns
    // false, so each runs for a single frame.
    if (!call.Need(1, "expect-scene NAME")) return true;
    const std::string& active = call.world.activeScene().name;
    if (SceneNameEquals(active, call.words[1])) return true;
    return call.Fail("active scene is " + Quote(active));
}

// expect-text REF TEXT: an input field's text, else the first text at or under REF, with or
// without its rich-text tags.
bool ExpectText(CommandCall& call) {
    const auto& w = call.words;
    if (!call.Need(2, "expect-text REF TEXT")) return true;
    // ResolveObject lays out the UI and records why a ref fails, so a null result only needs to
    // end the command.
    GameObject* object = call.ResolveObject(w[1]);
    if (!object) return true;
    std::string found;
    if (auto* field = object->GetComponent<InputField>()) {
        // Passing false for activeOnly lets the search reach inactive children too, so a hidden
        // label can satisfy the check.
        found = field->text();
    } else if (Text* text = FindInTree<Text>(*object, false)) {
        found = text->text;
    } else {
        return call.Fail("no text at or under " + ObjectPath(*object));
    }
    // Only the found text is stripped, never TEXT: a label holding "<b>Go</b>" matches both
    // "<b>Go</b>" and "Go".
    if (found == w[2] || StripRichText(found) == w[2]) return true;
    return call.Fail("found " + Quote(found));
}

// expect-active REF true|false
bool ExpectActive(CommandCall& call) {
    const auto& w = call.words;
    if (!call.Need(2, "expect-active REF true|false")) return true;
    GameObject* object = call.ResolveObject(w[1]);
    if (!object) return true;
    bool active = object->activeInHierarchy();
    // The second condition rejects any other word: "yes" on an inactive object would pass the
    // first comparison, as false == false, but still fails here.
    if ((w[2] == "true") == active && (w[2] == "true" || w[2] == "false")) return true;
    return call.Fail(std::string("found ") + (active ? "true" : "false"));
}

// expect-exists REF and expect-missing REF: an object or a field.
bool ExpectPresence(CommandCall& call, bool wanted) {
    if (!call.Need(1, "expect-exists|expect-missing REF")) return true;
    // ResolveObject would do this layout, but it also records a failure for a ref that names a
    // value or nothing, and both can be a pass here. Hence the separate layout and the direct
    // ResolveRef.
    if (UISystem* ui = call.world.GetSystem<UISystem>()) ui->Layout(call.world);
    RefResult r = ResolveRef(call.world, call.words[1]);
    bool exists = r.ok() && (r.object || r.field);
    if (exists == wanted) return true;
    return call.Fail(exists
                         ? "it exists: " + (r.object ? ObjectPath(*r.object) : r.field->ToString())
                         : r.error);
}

// A CommandHandler receives only the call, so these two wrappers supply the wanted outcome.
bool ExpectExists(CommandCall& call) {
    return ExpectPresence(call, true);
}

bool ExpectMissing(CommandCall& call) {
    return ExpectPresence(call, false);
}

// "$NAME" is the value remembered as NAME; "$NAME*K" that number times K.
bool ExpandRemembered(const ScriptState& state, const std::string& text, std::string* out) {
    // The text starts with '$', which the caller has checked. For "$fare*2" the star is at 5, so
    // substr(1, 4) gives "fare"; without a star the name runs to the end. ExpectField passes one
    // string as both text and out, so *out must not be written before the last read of text.
    size_t star = text.find('*');
    auto it = state.remembered.find(text.substr(1, star == std::string::npos ? star : star - 1));
    if (it == state.remembered.end()) return false;
    const FieldValue& v = it->second;
    if (star == std::string::npos) {
        *out = v.kind == FieldValue::Kind::Number ? FormatNumber(v.number) : v.ToString();
        return true;
    }
    double factor = 0;
    // A multiple needs a remembered number and a factor that parses whole; "$fare*" fails because
    // ParseNumber refuses empty text.
    if (v.kind != FieldValue::Kind::Number || !ParseNumber(text.substr(star + 1), &factor))
        return false;
    *out = FormatNumber(v.number * factor);
    return true;
}

// expect-field REF VALUE: numbers compare to about 1 part in 10^4, the rest as printed.
bool ExpectField(CommandCall& call) {
    const auto& w = call.words;
    if (!call.Need(2, "expect-field REF VALUE")) return true;
    RefResult r = ResolveRef(call.world, w[1]);
    if (!r.ok()) return call.Fail(r.error);
    if (!r.field) return call.Fail(w[1] + " is not a field");
    const FieldValue& v = *r.field;
    std::string want = w[2];
    // A leading '$' always means a remembered value here. On failure want is left as it was, and
    // the message cuts the name out of w[2], without the star and factor.
    if (!want.empty() && want[0] == '$' && !ExpandRemembered(call.state, want, &want))
        return call.Fail("nothing remembered as " + w[2].substr(1, w[2].find('*') - 1));
    double expected = 0;
    // The tolerance applies only when both sides are numbers: expecting 100 accepts 99.995, since
    // 0.005 is within 1e-4 * 100. Otherwise the printed forms must be identical.
    bool ok = v.kind == FieldValue::Kind::Number && ParseNumber(want, &expected)
                  ? NumbersMatch(expected, v.number)
                  : v.ToString() == want;
    if (ok) return true;
    return call.Fail("found " + v.ToString() + (want != w[2] ? ", expected " + want : ""));
}

// expect-pref KEY VALUE
bool ExpectPref(CommandCall& call) {
    const auto& w = call.words;
    if (!call.Need(2, "expect-pref KEY VALUE")) return true;
    Store* store = call.world.store;
    if (!store) return call.Fail("no key-value store");
    // This has to come before the probes, which read a returned fallback as "another type" and so
    // take the key's presence for granted.
    if (!store->HasKey(w[1])) return call.Fail("no such key");
    // The store keeps types; probe which one this key holds.
    const char* marker = "\x01\x02";
    // Getting the marker back means the key does not hold a string.
    std::string s = store->GetString(w[1], marker);
    std::string found;
    double expected = 0;
    bool ok;
    if (s != marker) {
        found = s;
        // Two different fallbacks are needed: a stored 1 returns 1 both times, while a key that is
        // not an int returns 1 and then 2. One call could not tell a stored 1 from its fallback.
        ok = s == w[2];
    } else if (store->GetInt(w[1], 1) == store->GetInt(w[1], 2)) {
        found = std::to_string(store->GetInt(w[1], 0));
        // Integers compare as text, so a stored 5 matches "5" but not "5.0".
        ok = found == w[2];
    } else {
        double f = store->GetFloat(w[1], 0);
        char buf[64];
        // Nine significant digits tell any two floats apart. This text serves only the failure
        // message; the comparison uses f itself.
        std::snprintf(buf, sizeof buf, "%.9g", f);
        found = buf;
        ok = ParseNumber(w[2], &expected) && NumbersMatch(expected, f);
    }
    if (ok) return true;
    return call.Fail("found " + Quote(found));
}

// expect-no-pref KEY
bool ExpectNoPref(CommandCall& call) {
    if (!call.Need(1, "expect-no-pref KEY")) return true;
    Store* store = call.world.store;
    if (!store) return call.Fail("no key-value store");
    if (!store->HasKey(call.words[1])) return true;
    return call.Fail("the key is set");
}

// expect-log TEXT
bool ExpectLog(CommandCall& call) {
    if (!call.Need(1, "expect-log TEXT")) return true;
    // The log is searched once, in this frame, so a line written later does not count.
    if (Log::Contains(call.words[1])) return true;
    return call.Fail("no log line contains it");
}

}  // namespace

// The order here is the order in which CommandNames lists these commands. The usage strings are
// repeated in the handlers' Need calls, so change both together.
void RegisterExpectCommands() {
    RegisterCommand({"expect-scene", "expect-scene NAME",
                     "the active scene is NAME (any letter case)", ExpectScene});
    RegisterCommand({"expect-text", "expect-text REF TEXT",
                     "the text at or under REF reads TEXT, with or without its rich-text tags",
                     ExpectText});
    RegisterCommand({"expect-active", "expect-active REF true|false",
                     "REF is active in the hierarchy, or not", ExpectActive});
    RegisterCommand(
        {"expect-exists", "expect-exists REF", "REF names an object or a field", ExpectExists});
    RegisterCommand({"expect-missing", "expect-missing REF", "REF names nothing", ExpectMissing});
    RegisterCommand({"expect-field", "expect-field REF VALUE",
                     "the field REF holds VALUE; $NAME and $NAME*K stand for a remembered value "
                     "and a multiple of it",
                     ExpectField});
    RegisterCommand(
        {"expect-pref", "expect-pref KEY VALUE", "the store holds VALUE under KEY", ExpectPref});
    RegisterCommand({"expect-no-pref", "expect-no-pref KEY", "the store holds nothing under KEY",
                     ExpectNoPref});
    RegisterCommand(
        {"expect-log", "expect-log TEXT", "a log line so far contains TEXT", ExpectLog});
}

}  // namespace boleia::commands
