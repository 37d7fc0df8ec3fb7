// Script commands that write something out: dump prints the world, screenshot saves the
// frame, help explains the commands.
#include "platform/automation/builtin_commands.h"

#include <functional>

#include "platform/automation/ref_path.h"
#include "platform/automation/script_driver.h"

namespace boleia::commands {

namespace {

// dump: every live object depth-first, one line each, with its active state, tag, components
// and their fields.
bool Dump(CommandCall& call) {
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
        call.driver.Out(line);
        for (Transform* child : o.transform().children()) visit(child->gameObject());
    };
    for (GameObject* root : call.world.RootObjects()) visit(*root);
    return true;
}

// screenshot FILE
bool Screenshot(CommandCall& call) {
    if (!call.Need(1, "screenshot FILE")) return true;
    std::string error;
    if (!call.driver.screenshot) return call.Fail("no window to take a screenshot of (headless)");
    if (!call.driver.screenshot(call.words[1], &error)) return call.Fail(error);
    return true;
}

// help [NAME]: one line per command, from the command table.
bool Help(CommandCall& call) {
    if (call.argc() > 1) return call.Fail("usage: help [NAME]");
    if (call.argc() == 1) {
        const ScriptCommand* command = FindCommand(call.words[1]);
        if (!command) return call.Fail("unknown command '" + call.words[1] + "'");
        call.driver.Out(HelpLine(*command));
        return true;
    }
    for (const ScriptCommand& command : RegisteredCommands()) call.driver.Out(HelpLine(command));
    return true;
}

}  // namespace

void RegisterOutputCommands() {
    RegisterCommand({"dump", "dump",
                     "prints every object with its active state, tag, components and fields",
                     Dump});
    RegisterCommand({"screenshot", "screenshot FILE",
                     "saves the frame just drawn as FILE (needs a window)", Screenshot});
    RegisterCommand({"help", "help [NAME]", "lists the commands, or explains the one named", Help});
}

}  // namespace boleia::commands
