// Rooms and relay allocations as the room panels keep them: the services' records with the
// few members a script inspects (never an allocation's key).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/fields.h"
#include "platform/services/services.h"

namespace boleia {

struct OnlineRoom : services::client::Room {
    OnlineRoom() = default;
    OnlineRoom(services::client::Room room) : Room(std::move(room)) {}

    int MemberCount() const { return int(members.size()); }
    bool HasData(std::string_view key) const { return data.find(std::string(key)) != data.end(); }
    // The value of a data key, or "" when the room has none.
    std::string Data(std::string_view key) const {
        auto it = data.find(std::string(key));
        return it == data.end() ? std::string() : it->second.value;
    }

    BOLEIA_RECORD(id, name, maxPlayers, availableSlots, isPrivate, hostId, MemberCount())
};

struct RelayAllocation : services::client::Allocation {
    RelayAllocation() = default;
    RelayAllocation(services::client::Allocation allocation) : Allocation(std::move(allocation)) {}

    BOLEIA_RECORD(allocationIdHex, region, maxConnections)
};

}  // namespace boleia
