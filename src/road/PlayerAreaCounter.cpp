// PlayerAreaCounter: vehicles inside a zone, shown as a number.
#include "road/PlayerAreaCounter.h"

#include <algorithm>

#include "platform/format/format.h"

namespace boleia {

namespace {
// Keeps a list of the vehicle controllers in the zone and rewrites the text when one is added or
// removed. Each collider is first resolved to its controller, so the parts of one vehicle share an
// entry. Both trigger handlers prune dead references before they search the list.
VehicleController* ControllerOf(Collider& c) {
    return c.gameObject().GetComponentInParent<VehicleController>();
}
}  // namespace

// Skips dead references, because a vehicle can vanish between two trigger events and Prune runs
// only in those.
int PlayerAreaCounter::GetCount() const {
    return int(std::count_if(playersInside.begin(), playersInside.end(),
                             [](const Ref<VehicleController>& r) { return bool(r); }));
}

void PlayerAreaCounter::Prune() {
    std::erase_if(playersInside, [](const Ref<VehicleController>& r) { return !r; });
}

void PlayerAreaCounter::OnTriggerEnter(Collider& other) {
    VehicleController* v = ControllerOf(other);
    if (!v) return;
    Prune();
    for (const Ref<VehicleController>& r : playersInside)
        if (r.get() == v) return;
    playersInside.emplace_back(v);
    Show();
}

void PlayerAreaCounter::OnTriggerExit(Collider& other) {
    VehicleController* v = ControllerOf(other);
    if (!v) return;
    Prune();
    auto it = std::find_if(playersInside.begin(), playersInside.end(),
                           [v](const Ref<VehicleController>& r) { return r.get() == v; });
    if (it == playersInside.end()) return;
    playersInside.erase(it);
    Show();
}

void PlayerAreaCounter::Show() {
    if (Text* t = textUI.get()) t->text = Format("{0}", GetCount());
}

}  // namespace boleia
