// Script commands that keep values: set-pref writes the key-value store before the first
// scene, set-field writes a live behaviour's field, remember keeps a field's value for later
// expectations.
#include "platform/automation/builtin_commands.h"
#include "platform/automation/ref_path.h"
#include "platform/automation/script_driver.h"
#include "platform/store/store.h"

namespace boleia::commands {

bool ApplySetPref(Store& store, const std::vector<std::string>& w, std::string* failure) {
    if (w.size() != 4) {
        *failure = "set-pref needs KEY int|float|string VALUE";
        return false;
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
        *failure = "set-pref: bad type or value '" + w[2] + " " + w[3] + "'";
        return false;
    }
    return true;
}

namespace {

// set-pref past the leading lines: the first scene has read the store by then.
bool SetPref(CommandCall& call) {
    return call.Fail("set-pref only works before the first other command");
}

// set-field REF VALUE: through the behaviour's own field list, so only listed fields are set.
bool SetField(CommandCall& call) {
    const auto& w = call.words;
    if (!call.Need(2, "set-field REF VALUE")) return true;
    std::string field, error;
    Component* behaviour = ResolveBehaviourField(call.world, w[1], &field, &error);
    if (!behaviour) return call.Fail(error);
    if (!behaviour->AssignField(field, w[2], &error)) return call.Fail(error);
    return true;
}

// remember NAME REF
bool Remember(CommandCall& call) {
    const auto& w = call.words;
    if (!call.Need(2, "remember NAME REF")) return true;
    RefResult r = ResolveRef(call.world, w[2]);
    if (!r.ok()) return call.Fail(r.error);
    if (!r.field) return call.Fail(w[2] + " is not a field");
    call.state.remembered[w[1]] = *r.field;
    return true;
}

}  // namespace

void RegisterStoreCommands() {
    RegisterCommand({"set-pref", "set-pref KEY int|float|string VALUE",
                     "stores VALUE under KEY; only in the script's leading lines, before the "
                     "first scene loads",
                     SetPref});
    RegisterCommand({"set-field", "set-field REF VALUE",
                     "sets the field REF (Behaviour.field or Behaviour[k].field) of a live "
                     "behaviour: a number, true or false, a text, an enum by number",
                     SetField});
    RegisterCommand({"remember", "remember NAME REF",
                     "keeps the value of the field REF as $NAME for expect-field", Remember});
}

}  // namespace boleia::commands
