// Rooms as Redis keeps them: the JSON text reads back into the same room, and damaged
// texts are refused.
#include <gtest/gtest.h>

#include "services/errors.h"
#include "services/redis_records.h"

namespace boleia::services {
namespace {

// Each room goes through EncodeRecord and back through DecodeRecord, and the result is compared
// with the original as a whole, so a field lost on the way fails the test. The second test starts
// from texts that are each damaged in one respect and expects a ServiceError, never a half-filled
// room.
TEST(RoomRecord, ReadsBackWhatWasWritten) {
    Room plain;
    plain.id = "r1";
    plain.name = "Sala";
    plain.maxPlayers = 4;
    plain.createdMs = 1'700'000'000'000;
    plain.lastHeartbeatMs = 1'700'000'000'500;
    Room full = plain;
    // Quotes, a backslash, a tab and raw UTF-8 bytes all have to survive JSON escaping.
    full.name = "Sala \"do Zé\" \\ \xe2\x80\x94 \t fim";
    full.isPrivate = true;
    full.hostId = "h";
    full.members = {{"h", 5}, {"m", 6}, {"x\"y", -1}};
    full.data = {{"joinCode", {"ABC234", Visibility::Public}},
                 {"START_KEY", {"segredo", Visibility::Member}},
                 {"vazio", {"", Visibility::Public}},
                 {"v", {"key named like a field", Visibility::Member}}};
    Room hostless = full;
    hostless.hostId.clear();
    hostless.members.clear();
    for (const Room& r : {plain, full, hostless}) EXPECT_EQ(DecodeRecord<Room>(EncodeRecord(r)), r);
}

TEST(RoomRecord, DamagedTextsAreRefused) {
    Room r;
    r.id = "r1";
    r.name = "Sala";
    const std::string good = EncodeRecord(r);
    // The truncated text lacks only its closing brace. The later ones parse as JSON but miss "hb",
    // or carry a number as id, a fractional max, a numeric member id, or a bare string as a data
    // entry.
    const std::string cases[] = {
        "",
        "not json",
        "[]",
        good.substr(0, good.size() - 1),
        R"({"id":"r1","name":"Sala","max":4,"priv":false,"host":"","members":[],"data":{},"created":1})",
        R"({"id":1,"name":"Sala","max":4,"priv":false,"host":"","members":[],"data":{},"created":1,"hb":1})",
        R"({"id":"r1","name":"Sala","max":4.5,"priv":false,"host":"","members":[],"data":{},"created":1,"hb":1})",
        R"({"id":"r1","name":"Sala","max":4,"priv":false,"host":"","members":[{"p":1,"t":2}],"data":{},"created":1,"hb":1})",
        R"({"id":"r1","name":"Sala","max":4,"priv":false,"host":"","members":[],"data":{"k":"v"},"created":1,"hb":1})",
    };
    for (const auto& text : cases) EXPECT_THROW(DecodeRecord<Room>(text), ServiceError) << text;
}

}  // namespace
}  // namespace boleia::services
