// ZoneVisitors: per-vehicle counting of the colliders inside a zone.
#include "road/ZoneVisitors.h"

#include <algorithm>

namespace boleia {

// Resolves a collider to the tagged object it belongs to, then counts colliders per object so that
// several overlapping ones make a single visit. Enter and Exit need the same object each time: two
// Enters return true then false, and the two Exits that follow return false then true.
GameObject* TaggedVehicle(Collider& other, std::string_view tag) {
    if (other.gameObject().CompareTag(tag)) return &other.gameObject();
    if (Rigidbody* rb = other.attachedRigidbody())
        if (rb->gameObject().CompareTag(tag)) return &rb->gameObject();
    return nullptr;
}

bool ZoneVisitors::Enter(GameObject& vehicle) {
    // An entry whose vehicle is gone can no longer match an Exit, so it is dropped here; until
    // then count() skips it.
    std::erase_if(inside_, [](const auto& e) { return !e.first; });
    for (auto& [v, n] : inside_)
        if (v.get() == &vehicle) {
            ++n;
            return false;
        }
    inside_.emplace_back(&vehicle, 1);
    return true;
}

bool ZoneVisitors::Exit(GameObject& vehicle) {
    for (size_t i = 0; i < inside_.size(); ++i) {
        if (inside_[i].first.get() != &vehicle) continue;
        if (--inside_[i].second > 0) return false;
        inside_.erase(inside_.begin() + long(i));
        return true;
    }
    return false;  // never seen entering (it was inside when the zone woke up)
}

int ZoneVisitors::count() const {
    return int(
        std::count_if(inside_.begin(), inside_.end(), [](const auto& e) { return bool(e.first); }));
}

}  // namespace boleia
