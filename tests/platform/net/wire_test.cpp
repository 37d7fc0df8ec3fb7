// The wire encoding: exact bytes for each kind of value, and refusal of malformed input.
#include <gtest/gtest.h>

#include "platform/net/fixed_string.h"
#include "platform/net/protocol.h"
#include "platform/net/wire.h"

namespace boleia::net {
namespace {

// Values become bytes and come back through two helpers around the same Serialize call: over a
// writer the serializer appends to a buffer, over a reader it fills a default value. A failed read
// comes out as nullopt, which the malformed cases rely on. The last test works one level up, on
// packets of several framed messages, and counts how many reach its callback.
template <class T>
Bytes Write(T value) {
    Bytes out;
    ByteWriter w(out);
    BufferSerializer s(w);
    Serialize(s, value);
    return out;
}

template <class T>
std::optional<T> Read(const Bytes& in) {
    ByteReader r(in.data(), in.size());
    BufferSerializer s(r);
    T value{};
    Serialize(s, value);
    // Both checks are needed: {0x02, 0x00} starts with a valid 1 but leaves a byte over, while
    // {0x80, 0x80} runs out with the integer unfinished.
    if (!r.ok() || !r.AtEnd()) return std::nullopt;
    return value;
}

TEST(Wire, CompactIntegers) {
    struct Case {
        int64_t value;
        Bytes bytes;
    };
    // Signed values are folded first, n to 2n and negative n to -2n - 1, then cut into groups of 7
    // bits, lowest first, with the high bit set while more follow. So -300 becomes 599 = 4 * 128 +
    // 87, giving 0x57 | 0x80 = 0xd7, then 0x04.
    for (const Case& c : std::vector<Case>{{0, {0x00}},
                                           {-1, {0x01}},
                                           {1, {0x02}},
                                           {63, {0x7e}},
                                           {64, {0x80, 0x01}},
                                           {-300, {0xd7, 0x04}}}) {
        EXPECT_EQ(Write(int(c.value)), c.bytes) << c.value;
        EXPECT_EQ(Read<int>(c.bytes), int(c.value));
    }
    // Unsigned values skip the folding: 300 = 2 * 128 + 44, so 0xac, 0x02.
    EXPECT_EQ(Write(uint64_t(300)), (Bytes{0xac, 0x02}));
    EXPECT_EQ(Read<uint64_t>(Write(~uint64_t(0))), ~uint64_t(0));
}

TEST(Wire, FloatsBoolsVectorsAndRotations) {
    EXPECT_EQ(Write(1.0f), (Bytes{0x00, 0x00, 0x80, 0x3f}));
    EXPECT_EQ(Write(true), (Bytes{0x01}));
    EXPECT_EQ(Write(Vector3(1, 2, 3)).size(), 12u);
    Quaternion q(0.5f, 0.1f, 0.2f, 0.3f);  // w, x, y, z
    Bytes qb = Write(q);
    ASSERT_EQ(qb.size(), 16u);
    EXPECT_EQ(Read<float>(Bytes(qb.begin() + 12, qb.end())), 0.5f);  // w goes last
    EXPECT_EQ(Read<Quaternion>(qb), q);
}

TEST(Wire, StringsAndArraysHaveAPresenceByte) {
    // After the presence byte comes an unsigned length: 2 is 0x02, where the signed form would be
    // 0x04.
    EXPECT_EQ(Write(std::string("ab")), (Bytes{0x01, 0x02, 'a', 'b'}));
    EXPECT_EQ(Write(std::optional<std::string>()), (Bytes{0x00}));
    EXPECT_EQ(Write(std::optional<std::vector<float>>()), (Bytes{0x00}));
    Bytes arr = Write(std::optional<std::vector<float>>(std::vector<float>{1.f}));
    EXPECT_EQ(arr, (Bytes{0x01, 0x01, 0x00, 0x00, 0x80, 0x3f}));
    EXPECT_EQ(Read<std::optional<std::vector<float>>>(arr)->value().at(0), 1.f);
}

TEST(Wire, MalformedInputIsRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool (*read)(const Bytes&);
    };
    auto asInt = [](const Bytes& b) { return Read<int>(b).has_value(); };
    auto asBool = [](const Bytes& b) { return Read<bool>(b).has_value(); };
    auto asText = [](const Bytes& b) { return Read<std::string>(b).has_value(); };
    auto asFloats = [](const Bytes& b) {
        return Read<std::optional<std::vector<float>>>(b).has_value();
    };
    auto asName = [](const Bytes& b) { return Read<FixedString32Bytes>(b).has_value(); };
    // Two rows worked out: 0x20 in the fifth byte is shifted by 28 bits and gives 2^33, and the
    // count 0xff, 0xff, 0x03 claims 65535 floats with one byte left.
    std::vector<Case> cases = {
        {"empty", {}, asInt},
        {"unterminated integer", {0x80, 0x80}, asInt},
        {"int beyond 32 bits", {0x80, 0x80, 0x80, 0x80, 0x20}, asInt},
        {"eleven-byte integer", Bytes(10, 0xff), asInt},
        {"bool neither 0 nor 1", {0x02}, asBool},
        {"string longer than the buffer", {0x01, 0x05, 'a'}, asText},
        {"presence byte 7", {0x07, 0x00}, asText},
        {"array count beyond the buffer", {0x01, 0xff, 0xff, 0x03, 0x00}, asFloats},
        {"truncated float", {0x01, 0x01, 0x00, 0x00}, asFloats},
        {"text over its capacity", Write(std::string(30, 'x')), asName},
        {"bytes left over", {0x02, 0x00}, asInt},
    };
    for (const Case& c : cases) EXPECT_FALSE(c.read(c.bytes)) << c.what;
}

TEST(Wire, FixedTextsCutAtACharacterBoundary) {
    EXPECT_EQ(FixedString32Bytes(std::string(40, 'a')).Length(), 29u);
    EXPECT_EQ(FixedString512Bytes(std::string(600, 'a')).Length(), 509u);
    // 14 two-byte letters fit in 29 bytes; the 15th would be split, so it goes.
    std::string ac;
    for (int i = 0; i < 16; ++i) ac += "á";
    EXPECT_EQ(FixedString32Bytes(ac).Length(), 28u);
}

TEST(Wire, PacketFramingStopsAtTheFirstBadMessage) {
    int seen = 0;
    auto count = [&](uint8_t, ByteReader&) { return ++seen, true; };
    EXPECT_TRUE(proto::ForEachMessage(Bytes{0x05, 0x00, 0x05, 0x01, 0xaa}.data(), 5, count));
    EXPECT_EQ(seen, 2);
    seen = 0;
    // The second message claims 9 bytes and has one. The first has already been delivered by then,
    // so a false result does not mean that nothing was handled.
    Bytes bad{0x05, 0x00, 0x05, 0x09, 0xaa};
    EXPECT_FALSE(proto::ForEachMessage(bad.data(), bad.size(), count));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(proto::ForEachMessage(nullptr, 0, count));
}

}  // namespace
}  // namespace boleia::net
