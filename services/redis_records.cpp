// Rooms read straight from their JSON text into a Room: listings decode dozens of rooms
// per query, and building a JSON tree first doubled the cost of each.
#include "services/redis_records.h"

#include <cstdint>
#include <limits>

namespace boleia::services {

namespace {

// Fills a Room from SAX events of its record text ({"id","name","max","priv","host",
// "members":[{"p","t"}],"data":{key:{"v","m"}},"created","hb"}); false on anything else.
class RoomReader {
public:
    using json = nlohmann::json;
    // Keeps a reference, so the room must outlive the reader. Events fill it as they come; after a
    // failed parse it may be half filled and has to be dropped.
    explicit RoomReader(Room& room) : room_(room) {}

    bool null() { return false; }
    bool boolean(bool v) {
        if (depth_ == 1 && field_ == "priv") {
            room_.isPrivate = v;
            return Seen(kPriv);
        }
        if (depth_ == 3 && in_ == In::Data && field_ == "m") {
            dataValue_->visibility = v ? Visibility::Member : Visibility::Public;
            return true;
        }
        return false;
    }
    bool number_integer(int64_t v) { return Number(v); }
    // The parser reports integers without a minus sign here, so ordinary timestamps take this
    // path. A value above the int64_t maximum stops the parse instead of turning negative in the
    // cast.
    bool number_unsigned(uint64_t v) {
        return v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
               Number(static_cast<int64_t>(v));
    }
    bool number_float(double, const std::string&) { return false; }
    bool binary(json::binary_t&) { return false; }
    bool string(std::string& v) {
        if (depth_ == 1) {
            if (field_ == "id") {
                room_.id = std::move(v);
                return Seen(kId);
            }
            if (field_ == "name") {
                room_.name = std::move(v);
                return Seen(kName);
            }
            if (field_ == "host") {
                room_.hostId = std::move(v);
                return Seen(kHost);
            }
            return false;
        }
        // Depth 3 inside Members is reached through start_object, which has just appended the
        // member that back() returns.
        if (depth_ == 3 && in_ == In::Members && field_ == "p") {
            room_.members.back().playerId = std::move(v);
            return true;
        }
        if (depth_ == 3 && in_ == In::Data && field_ == "v") {
            dataValue_->value = std::move(v);
            return true;
        }
        return false;
    }
    // Depth 1 is the room, 2 the members array or the data object, 3 one entry of either. For
    // {"data":{"a":{"v":"x"}}} the depth goes 1, 2, 3: "data" lands in field_, "a" in dataKey_,
    // and "v" in field_ again.
    bool start_object(std::size_t) {
        ++depth_;
        if (depth_ == 1) return true;
        if (depth_ == 2 && field_ == "data") {
            in_ = In::Data;
            return Seen(kData);
        }
        if (depth_ == 3 && in_ == In::Members) {
            room_.members.emplace_back();
            return true;
        }
        if (depth_ == 3 && in_ == In::Data) {
            dataValue_ = &room_.data[dataKey_];
            return true;
        }
        return false;
    }
    bool end_object() {
        // Going from 3 to 2 leaves in_ alone, so the next entry of the same container is still
        // recognised.
        if (--depth_ == 1) in_ = In::Room;
        return true;
    }
    bool start_array(std::size_t) {
        ++depth_;
        if (depth_ == 2 && field_ == "members") {
            in_ = In::Members;
            // Marked on opening, so an empty list counts as present.
            return Seen(kMembers);
        }
        return false;
    }
    bool end_array() {
        if (--depth_ == 1) in_ = In::Room;
        return true;
    }
    bool key(std::string& k) {
        // A data key is free text and may be spelled like a field, for example "name". Keeping it
        // out of field_ stops it from being taken for one.
        if (depth_ == 2 && in_ == In::Data)
            dataKey_ = std::move(k);
        else
            field_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
        return false;
    }

    // Covers the nine top-level fields. Those inside a member or a data entry set no bit.
    bool Complete() const { return seen_ == kAll; }

private:
    enum Bit : unsigned {
        kId = 1,
        kName = 2,
        kMax = 4,
        kPriv = 8,
        kHost = 16,
        kMembers = 32,
        kData = 64,
        kCreated = 128,
        kHeartbeat = 256,
        kAll = 511
    };
    enum class In { Room, Members, Data };

    bool Seen(unsigned bit) {
        seen_ |= bit;
        return true;
    }
    bool Number(int64_t v) {
        if (depth_ == 1) {
            // Checked before the cast to int; a "max" outside the range falls through to the
            // refusal below.
            if (field_ == "max" && v >= std::numeric_limits<int>::min() &&
                v <= std::numeric_limits<int>::max()) {
                room_.maxPlayers = static_cast<int>(v);
                return Seen(kMax);
            }
            if (field_ == "created") {
                room_.createdMs = v;
                return Seen(kCreated);
            }
            if (field_ == "hb") {
                room_.lastHeartbeatMs = v;
                return Seen(kHeartbeat);
            }
            return false;
        }
        if (depth_ == 3 && in_ == In::Members && field_ == "t") {
            room_.members.back().joinedMs = v;
            return true;
        }
        return false;
    }

    Room& room_;
    int depth_ = 0;
    In in_ = In::Room;
    std::string field_;
    std::string dataKey_;
    // Points into room_.data at the entry being read. It is set again whenever an entry opens,
    // before a "v" or "m" can use it.
    DataValue* dataValue_ = nullptr;
    unsigned seen_ = 0;
};

}  // namespace

template <>
Room DecodeRecord<Room>(std::string_view text) {
    Room room;
    RoomReader reader(room);
    // Completeness matters once the parse has succeeded: well-formed text that lacks a field, such
    // as {}, is refused too. The partly filled room never leaves this function.
    if (!nlohmann::json::sax_parse(text, &reader) || !reader.Complete()) {
        slog::Error("redis: damaged room record");
        throw err::StoreUnavailable();
    }
    return room;
}

}  // namespace boleia::services
