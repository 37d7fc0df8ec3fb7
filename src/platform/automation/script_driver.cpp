// ScriptDriver: parsing, the commands, expectations and the dump.
#include "platform/automation/script_driver.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/automation/ref_path.h"
#include "platform/core/log.h"
#include "platform/format/utf8.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/ui_system.h"

namespace boleia {

namespace {

std::map<std::string, ScriptDriver::CommandHandler>& ExtraCommands() {
    static std::map<std::string, ScriptDriver::CommandHandler> commands;
    return commands;
}

template <class T>
T* FindInTree(GameObject& object, bool activeOnly) {
    if (auto* t = object.GetComponent<T>()) return t;
    return object.GetComponentInChildren<T>(!activeOnly);
}

bool ParseNumber(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty();
}

bool NumbersMatch(double expected, double found) {
    double scale = std::max(std::abs(expected), std::abs(found));
    return std::abs(expected - found) <= 1e-4 * std::max(scale, 1e-30) ||
           std::abs(expected - found) < 1e-12;
}

std::string FormatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string Quote(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

bool ScriptDriver::Load(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file);
    if (!in) {
        if (error) *error = "cannot read script " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadText(text.str());
}

bool ScriptDriver::LoadText(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        std::string error;
        std::vector<std::string> words = SplitWords(raw, &error);
        if (!error.empty()) {
            lines_.push_back({number, {"<parse-error>", error}});
            continue;
        }
        lines_.push_back({number, std::move(words)});
    }
    return true;
}

void ScriptDriver::ApplyLeadingPrefs(Store& store) {
    while (next_ < lines_.size() && lines_[next_].words[0] == "set-pref") {
        const Line& line = lines_[next_++];
        const auto& w = line.words;
        if (w.size() != 4) {
            Fail(line, "set-pref needs KEY int|float|string VALUE");
            continue;
        }
        double number = 0;
        if (w[2] == "string") {
            store.SetString(w[1], w[3]);
        } else if ((w[2] == "int" || w[2] == "float") && ParseNumber(w[3], &number)) {
            if (w[2] == "int")
                store.SetInt(w[1], int(number));
            else
                store.SetFloat(w[1], float(number));
        } else {
            Fail(line, "set-pref: bad type or value '" + w[2] + " " + w[3] + "'");
            continue;
        }
        Pass();
    }
    store.Save();
}

void ScriptDriver::Out(const std::string& text) const {
    if (print)
        print(text);
    else
        std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

void ScriptDriver::Fail(const Line& line, const std::string& message) {
    ++failed_;
    std::string command;
    for (const std::string& w : line.words) command += (command.empty() ? "" : " ") + w;
    Out("line " + std::to_string(line.number) + ": " + command + ": " + message);
}

std::string ScriptDriver::Summary() const {
    return "script: " + std::to_string(passed_) + " passed, " + std::to_string(failed_) + " failed";
}

bool ScriptDriver::Step(World& world) {
    if (!releaseKey_.empty()) {
        if (Input* input = world.GetSystem<Input>()) input->QueueKey(releaseKey_, false);
        releaseKey_.clear();
    }
    if (active_) {
        if (Run(world, lines_[current_], false) == Outcome::Wait) return true;
        active_ = false;
        return !finished();
    }
    if (next_ >= lines_.size()) return false;
    current_ = next_++;
    if (Run(world, lines_[current_], true) == Outcome::Wait) active_ = true;
    return !finished();
}

// "$NAME" is the value remembered as NAME; "$NAME*K" that number times K.
bool ScriptDriver::ExpandRemembered(const std::string& text, std::string* out) const {
    size_t star = text.find('*');
    auto it = remembered_.find(text.substr(1, star == std::string::npos ? star : star - 1));
    if (it == remembered_.end()) return false;
    const FieldValue& v = it->second;
    if (star == std::string::npos) {
        *out = v.kind == FieldValue::Kind::Number ? FormatNumber(v.number) : v.ToString();
        return true;
    }
    double factor = 0;
    if (v.kind != FieldValue::Kind::Number || !ParseNumber(text.substr(star + 1), &factor))
        return false;
    *out = FormatNumber(v.number * factor);
    return true;
}

ScriptDriver::Outcome ScriptDriver::Run(World& world, const Line& line, bool first) {
    const auto& w = line.words;
    const std::string& cmd = w[0];
    auto argc = w.size() - 1;
    auto need = [&](size_t n, const char* usage) {
        if (argc == n) return true;
        Fail(line, std::string("usage: ") + usage);
        return false;
    };
    auto resolve = [&](const std::string& ref) -> GameObject* {
        if (UISystem* ui = world.GetSystem<UISystem>()) ui->Layout(world);
        RefResult r = ResolveRef(world, ref);
        if (!r.ok()) {
            Fail(line, r.error);
            return nullptr;
        }
        if (!r.object) Fail(line, ref + " names a value, not an object");
        return r.object;
    };

    if (cmd == "<parse-error>") {
        Fail(line, w.size() > 1 ? w[1] : "cannot parse");
    } else if (cmd == "wait") {
        double seconds = 0;
        if (!need(1, "wait S")) return Outcome::Done;
        if (!ParseNumber(w[1], &seconds) || seconds < 0) {
            Fail(line, "bad seconds '" + w[1] + "'");
            return Outcome::Done;
        }
        if (first) waitUntil_ = world.time().time + seconds;
        if (world.time().time + 1e-9 < waitUntil_) return Outcome::Wait;
        Pass();
    } else if (cmd == "wait-scene") {
        if (argc != 1 && argc != 2) {
            Fail(line, "usage: wait-scene NAME [S]");
            return Outcome::Done;
        }
        double timeout = 30;
        if (argc == 2 && !ParseNumber(w[2], &timeout)) {
            Fail(line, "bad seconds '" + w[2] + "'");
            return Outcome::Done;
        }
        if (first) waitUntil_ = world.time().unscaledTime + timeout;
        if (SceneNameEquals(world.activeScene().name, w[1]) && !world.IsSceneLoadPending()) {
            Pass();
        } else if (world.time().unscaledTime >= waitUntil_) {
            Fail(line,
                 "still in scene " + Quote(world.activeScene().name) + " after " + w.back() + " s");
        } else {
            return Outcome::Wait;
        }
    } else if (cmd == "click") {
        if (!need(1, "click REF")) return Outcome::Done;
        GameObject* object = resolve(w[1]);
        if (!object) return Outcome::Done;
        Button* button = object->GetComponent<Button>();
        if (!button) button = object->GetComponentInChildren<Button>(false);
        if (!button) {
            Fail(line, "no active button at or under " + ObjectPath(*object));
        } else if (!button->IsInteractable()) {
            Fail(line, ObjectPath(button->gameObject()) + " is not active and interactable");
        } else {
            button->OnPointerDown({});
            button->OnPointerUp({});
            button->OnPointerClick({});
            Pass();
        }
    } else if (cmd == "type") {
        if (!need(2, "type REF TEXT")) return Outcome::Done;
        if (first) {
            GameObject* object = resolve(w[1]);
            if (!object) return Outcome::Done;
            InputField* field = FindInTree<InputField>(*object, true);
            if (!field || !field->IsInteractable()) {
                Fail(line,
                     "no active, interactable input field at or under " + ObjectPath(*object));
                return Outcome::Done;
            }
            field->ActivateInputField();
            field->SetText("");
            typing_ = Utf8Decode(w[2]);
            typed_ = 0;
            if (!typing_.empty()) return Outcome::Wait;
        }
        RefResult r = ResolveRef(world, w[1]);
        InputField* field = r.object ? FindInTree<InputField>(*r.object, true) : nullptr;
        if (!field) {
            Fail(line, "the input field went away while typing");
            return Outcome::Done;
        }
        if (typed_ < typing_.size()) {
            std::string one;
            Utf8Append(&one, typing_[typed_++]);
            if (!field->isFocused()) field->ActivateInputField();
            field->TypeText(one);
            if (typed_ < typing_.size()) return Outcome::Wait;
        }
        field->DeactivateInputField();
        Pass();
    } else if (cmd == "toggle") {
        if (!need(2, "toggle REF on|off")) return Outcome::Done;
        GameObject* object = resolve(w[1]);
        if (!object) return Outcome::Done;
        Toggle* toggle = FindInTree<Toggle>(*object, true);
        if (w[2] != "on" && w[2] != "off") {
            Fail(line, "toggle takes on or off");
        } else if (!toggle || !toggle->IsInteractable()) {
            Fail(line, "no active, interactable toggle at or under " + ObjectPath(*object));
        } else {
            toggle->SetIsOn(w[2] == "on");
            Pass();
        }
    } else if (cmd == "slide") {
        if (!need(2, "slide REF VALUE")) return Outcome::Done;
        GameObject* object = resolve(w[1]);
        if (!object) return Outcome::Done;
        Slider* slider = FindInTree<Slider>(*object, true);
        double value = 0;
        if (!ParseNumber(w[2], &value)) {
            Fail(line, "bad value '" + w[2] + "'");
        } else if (!slider || !slider->IsInteractable()) {
            Fail(line, "no active, interactable slider at or under " + ObjectPath(*object));
        } else {
            slider->SetValue(float(value));
            Pass();
        }
    } else if (cmd == "key" || cmd == "hold" || cmd == "release") {
        if (!need(1, "key|hold|release NAME")) return Outcome::Done;
        Input* input = world.GetSystem<Input>();
        if (!input) {
            Fail(line, "this world has no input");
            return Outcome::Done;
        }
        input->QueueKey(w[1], cmd != "release");
        if (cmd == "key") releaseKey_ = w[1];
        Pass();
    } else if (cmd == "expect-scene") {
        if (!need(1, "expect-scene NAME")) return Outcome::Done;
        if (SceneNameEquals(world.activeScene().name, w[1]))
            Pass();
        else
            Fail(line, "active scene is " + Quote(world.activeScene().name));
    } else if (cmd == "expect-text") {
        if (!need(2, "expect-text REF TEXT")) return Outcome::Done;
        GameObject* object = resolve(w[1]);
        if (!object) return Outcome::Done;
        std::string found;
        if (auto* field = object->GetComponent<InputField>()) {
            found = field->text();
        } else if (Text* text = FindInTree<Text>(*object, false)) {
            found = text->text;
        } else {
            Fail(line, "no text at or under " + ObjectPath(*object));
            return Outcome::Done;
        }
        if (found == w[2] || StripRichText(found) == w[2])
            Pass();
        else
            Fail(line, "found " + Quote(found));
    } else if (cmd == "expect-active") {
        if (!need(2, "expect-active REF true|false")) return Outcome::Done;
        GameObject* object = resolve(w[1]);
        if (!object) return Outcome::Done;
        bool active = object->activeInHierarchy();
        if ((w[2] == "true") == active && (w[2] == "true" || w[2] == "false"))
            Pass();
        else
            Fail(line, std::string("found ") + (active ? "true" : "false"));
    } else if (cmd == "expect-exists" || cmd == "expect-missing") {
        if (!need(1, "expect-exists|expect-missing REF")) return Outcome::Done;
        if (UISystem* ui = world.GetSystem<UISystem>()) ui->Layout(world);
        RefResult r = ResolveRef(world, w[1]);
        bool exists = r.ok() && (r.object || r.field);
        if (exists == (cmd == "expect-exists"))
            Pass();
        else
            Fail(line,
                 exists ? "it exists: " + (r.object ? ObjectPath(*r.object) : r.field->ToString())
                        : r.error);
    } else if (cmd == "expect-field") {
        if (!need(2, "expect-field REF VALUE")) return Outcome::Done;
        RefResult r = ResolveRef(world, w[1]);
        if (!r.ok()) {
            Fail(line, r.error);
            return Outcome::Done;
        }
        if (!r.field) {
            Fail(line, w[1] + " is not a field");
            return Outcome::Done;
        }
        const FieldValue& v = *r.field;
        std::string want = w[2];
        if (!want.empty() && want[0] == '$' && !ExpandRemembered(want, &want)) {
            Fail(line, "nothing remembered as " + w[2].substr(1, w[2].find('*') - 1));
            return Outcome::Done;
        }
        double expected = 0;
        bool ok = v.kind == FieldValue::Kind::Number && ParseNumber(want, &expected)
                      ? NumbersMatch(expected, v.number)
                      : v.ToString() == want;
        if (ok)
            Pass();
        else
            Fail(line, "found " + v.ToString() + (want != w[2] ? ", expected " + want : ""));
    } else if (cmd == "remember") {
        if (!need(2, "remember NAME REF")) return Outcome::Done;
        RefResult r = ResolveRef(world, w[2]);
        if (!r.ok()) {
            Fail(line, r.error);
            return Outcome::Done;
        }
        if (!r.field) {
            Fail(line, w[2] + " is not a field");
            return Outcome::Done;
        }
        remembered_[w[1]] = *r.field;
        Pass();
    } else if (cmd == "expect-pref" || cmd == "expect-no-pref") {
        bool want = cmd == "expect-pref";
        if (!need(want ? 2 : 1, want ? "expect-pref KEY VALUE" : "expect-no-pref KEY"))
            return Outcome::Done;
        Store* store = world.store;
        if (!store) {
            Fail(line, "no key-value store");
            return Outcome::Done;
        }
        if (!want) {
            if (!store->HasKey(w[1]))
                Pass();
            else
                Fail(line, "the key is set");
            return Outcome::Done;
        }
        if (!store->HasKey(w[1])) {
            Fail(line, "no such key");
            return Outcome::Done;
        }
        // The store keeps types; probe which one this key holds.
        const char* marker = "\x01\x02";
        std::string s = store->GetString(w[1], marker);
        std::string found;
        double expected = 0;
        bool ok;
        if (s != marker) {
            found = s;
            ok = s == w[2];
        } else if (store->GetInt(w[1], 1) == store->GetInt(w[1], 2)) {
            found = std::to_string(store->GetInt(w[1], 0));
            ok = found == w[2];
        } else {
            double f = store->GetFloat(w[1], 0);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.9g", f);
            found = buf;
            ok = ParseNumber(w[2], &expected) && NumbersMatch(expected, f);
        }
        if (ok)
            Pass();
        else
            Fail(line, "found " + Quote(found));
    } else if (cmd == "expect-log") {
        if (!need(1, "expect-log TEXT")) return Outcome::Done;
        if (Log::Contains(w[1]))
            Pass();
        else
            Fail(line, "no log line contains it");
    } else if (cmd == "set-pref") {
        Fail(line, "set-pref only works before the first other command");
    } else if (cmd == "dump") {
        Dump(world);
        Pass();
    } else if (cmd == "screenshot") {
        if (!need(1, "screenshot FILE")) return Outcome::Done;
        std::string error;
        if (!screenshot) {
            Fail(line, "no window to take a screenshot of (headless)");
        } else if (!screenshot(w[1], &error)) {
            Fail(line, error);
        } else {
            Pass();
        }
    } else if (auto it = ExtraCommands().find(cmd); it != ExtraCommands().end()) {
        std::string failure;
        if (!it->second(world, w, first, &failure) && failure.empty()) return Outcome::Wait;
        if (failure.empty())
            Pass();
        else
            Fail(line, failure);
    } else {
        Fail(line, "unknown command '" + cmd + "'");
    }
    return Outcome::Done;
}

void ScriptDriver::RegisterCommand(const std::string& name, CommandHandler handler) {
    ExtraCommands()[name] = std::move(handler);
}

void ScriptDriver::Dump(World& world) const {
    std::function<void(GameObject&)> visit = [&](GameObject& o) {
        std::string line = ObjectPath(o) + (o.activeInHierarchy() ? " [active]" : " [inactive]");
        if (o.tag != "Untagged") line += " #" + o.tag;
        for (auto& c : o.components()) {
            if (!c->IsAlive()) continue;
            line += std::string(" ") + c->TypeName();
            detail::Collector fields;
            c->VisitFields(fields);
            if (fields.fields.empty() || dynamic_cast<Transform*>(c.get())) continue;
            line += " {";
            for (size_t i = 0; i < fields.fields.size(); ++i)
                line += (i ? ", " : "") + fields.fields[i].first + ": " +
                        fields.fields[i].second.ToString();
            line += "}";
        }
        Out(line);
        for (Transform* child : o.transform().children()) visit(child->gameObject());
    };
    for (GameObject* root : world.RootObjects()) visit(*root);
}

}  // namespace boleia
