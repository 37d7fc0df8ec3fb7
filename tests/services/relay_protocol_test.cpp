// Relay framing: bind parsing bounds, replay window, sealed frames.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>

#include "services/relay_protocol.h"

namespace boleia::services::relay {
namespace {

TEST(ReplayWindow, AcceptsEachCounterOnceWithinTheWindow) {
    ReplayWindow w;
    struct Step {
        uint64_t counter;
        bool accepted;
    };
    const Step steps[] = {{0, false},  {1, true},    {1, false},  {3, true},   {2, true},
                          {2, false},  {100, true},  {37, true},  {36, false}, {99, true},
                          {37, false}, {1000, true}, {999, true}, {900, false}};
    for (const auto& s : steps) EXPECT_EQ(w.Accept(s.counter), s.accepted) << s.counter;
}

TEST(BindFrame, ParsesOnlyWellFormedBinds) {
    Bytes id(16, 1), conn(16, 2), key(64, 3), pub(32, 4);
    Bytes plain = EncodeBind(id, conn, 7, key);
    auto parsed = ParseBind(plain, false);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->nonce, 7u);
    EXPECT_TRUE(HmacValid(key, parsed->signedPart, parsed->hmac));
    EXPECT_FALSE(ParseBind(plain, true));  // too short for a HELLO

    Bytes secure = EncodeBind(id, conn, 8, key, &pub);
    ASSERT_TRUE(ParseBind(secure, true));
    for (size_t cut : {size_t{0}, size_t{1}, size_t{18}, secure.size() - 1}) {
        Bytes shorter(secure.begin(), secure.begin() + static_cast<long>(cut));
        EXPECT_FALSE(ParseBind(shorter, true)) << cut;
    }
    Bytes longer = plain;
    longer.push_back(0);
    EXPECT_FALSE(ParseBind(longer, false));
    Bytes lying = plain;
    lying[18] = 200;  // connection data longer than the datagram
    EXPECT_FALSE(ParseBind(lying, false));
    Bytes badVersion = plain;
    badVersion[1] = 9;
    EXPECT_FALSE(ParseBind(badVersion, false));
}

TEST(SealedFrame, RoundTripsAndRefusesTamperingAndReplay) {
    SecureKeys a, b;
    randombytes_buf(a.tx, sizeof a.tx);
    std::memcpy(b.rx, a.tx, sizeof a.tx);
    Bytes plain = {kData, 0, 0, 'h', 'i'};
    Bytes sealed = Seal(a, plain);
    auto opened = Open(b, sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);
    EXPECT_FALSE(Open(b, sealed));  // replay
    Bytes next = Seal(a, plain);
    next.back() ^= 1;
    EXPECT_FALSE(Open(b, next));
    Bytes header = Seal(a, plain);
    header[1] ^= 1;  // counter is authenticated
    EXPECT_FALSE(Open(b, header));
    EXPECT_FALSE(Open(b, Bytes{kSealed, 1, 2}));
}

}  // namespace
}  // namespace boleia::services::relay
