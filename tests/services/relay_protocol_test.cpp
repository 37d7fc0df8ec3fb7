// Relay framing: bind parsing bounds, replay window, sealed frames.
#include <gtest/gtest.h>
#include <sodium.h>

#include <arpa/inet.h>

#include <cstring>

#include "services/relay_cookie.h"
#include "services/relay_protocol.h"

namespace boleia::services::relay {
namespace {

// Checks the building blocks of the relay protocol in memory, without a server or a socket. A bind
// is encoded, parsed back and checked against its HMAC, then damaged in several ways that the
// parser must refuse. Cookies are made for one address, allocation and time and tried against
// others. Sealed frames go from one key set to another, where opening also enforces the replay
// rule that the window test examines by itself.
TEST(ReplayWindow, AcceptsEachCounterOnceWithinTheWindow) {
    ReplayWindow w;
    struct Step {
        uint64_t counter;
        bool accepted;
    };
    // The steps share one window, so their order is part of the test. Counter 0 is refused even at
    // the start. Once 100 is in, 37 (63 behind) still passes but 36 (64 behind) does not, so the
    // window spans 64 counters. After 1000, 999 fits and 900 is too old.
    const Step steps[] = {{0, false},  {1, true},    {1, false},  {3, true},   {2, true},
                          {2, false},  {100, true},  {37, true},  {36, false}, {99, true},
                          {37, false}, {1000, true}, {999, true}, {900, false}};
    for (const auto& s : steps) EXPECT_EQ(w.Accept(s.counter), s.accepted) << s.counter;
}

TEST(BindFrame, ParsesOnlyWellFormedBinds) {
    // Each field has its own fill byte, so a parser that mixed up two fields would be caught.
    Bytes id(16, 1), conn(16, 2), key(64, 3), pub(32, 4);
    Bytes plain = EncodeBind(id, conn, 7, key);
    auto parsed = ParseBind(plain, false);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->nonce, 7u);
    EXPECT_TRUE(HmacValid(key, parsed->signedPart, parsed->hmac));
    EXPECT_FALSE(ParseBind(plain, true));  // too short for a HELLO

    Bytes secure = EncodeBind(id, conn, 8, key, &pub);
    ASSERT_TRUE(ParseBind(secure, true));
    // The cuts run from an empty datagram to one missing just its last byte, so the parser has to
    // check the length before it reads.
    for (size_t cut : {size_t{0}, size_t{1}, size_t{18}, secure.size() - 1}) {
        Bytes shorter(secure.begin(), secure.begin() + static_cast<long>(cut));
        EXPECT_FALSE(ParseBind(shorter, true)) << cut;
    }
    Bytes longer = plain;
    // A single extra byte is refused too: the length must match exactly.
    longer.push_back(0);
    EXPECT_FALSE(ParseBind(longer, false));
    Bytes lying = plain;
    lying[19] = 200;  // connection data longer than the datagram
    EXPECT_FALSE(ParseBind(lying, false));
    Bytes badVersion = plain;
    badVersion[1] = 9;
    EXPECT_FALSE(ParseBind(badVersion, false));

    const Bytes cookie(kCookieBytes, 6);
    Bytes echoed = EncodeBind(id, conn, 9, key, &pub, cookie);
    auto withCookie = ParseBind(echoed, true);
    ASSERT_TRUE(withCookie);
    EXPECT_EQ(Bytes(withCookie->cookie.begin(), withCookie->cookie.end()), cookie);
    EXPECT_EQ(Bytes(withCookie->allocationId.begin(), withCookie->allocationId.end()), id);
    EXPECT_TRUE(HmacValid(key, withCookie->signedPart, withCookie->hmac));  // covers the cookie
    // A cookie may be left out, as above, but one of the wrong length is refused.
    EXPECT_FALSE(ParseBind(EncodeBind(id, conn, 9, key, &pub, Bytes(5, 6)), true));
}

TEST(BindCookie, HoldsOnlyForItsAddressAllocationAndTime) {
    RelayCookies cookies;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(0x7f000001);
    from.sin_port = htons(40000);
    const Bytes id(kAllocationIdBytes, 1);
    const int64_t t = 1'000'000;
    const Bytes cookie = cookies.Make(0, from, id, t);
    ASSERT_EQ(cookie.size(), kCookieBytes);

    sockaddr_in otherPort = from, otherHost = from;
    otherPort.sin_port = htons(40001);
    otherHost.sin_addr.s_addr = htonl(0x7f000002);
    const Bytes otherId(kAllocationIdBytes, 2);
    struct Case {
        const char* what;
        uint8_t endpoint;
        const sockaddr_in& at;
        const Bytes& allocation;
        int64_t nowMs;
        bool valid;
    };
    // Each row changes one input from the first row. A cookie holds in the bucket it was made in
    // and in the next one, so it lives for between one and two times kBucketMs, depending on when
    // in its bucket it was made.
    const Case cases[] = {
        {"same", 0, from, id, t, true},
        {"next bucket", 0, from, id, t + RelayCookies::kBucketMs, true},
        {"two buckets on", 0, from, id, t + 2 * RelayCookies::kBucketMs, false},
        {"other endpoint", 1, from, id, t, false},
        {"other port", 0, otherPort, id, t, false},
        {"other host", 0, otherHost, id, t, false},
        {"other allocation", 0, from, otherId, t, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cookies.Valid(cookie, c.endpoint, c.at, c.allocation, c.nowMs), c.valid)
            << c.what;
    // Every input matches, but a new RelayCookies has a secret of its own.
    EXPECT_FALSE(RelayCookies().Valid(cookie, 0, from, id, t)) << "another relay's secret";
    EXPECT_FALSE(cookies.Valid(Bytes(kCookieBytes - 1, 0), 0, from, id, t));
}

TEST(SealedFrame, RoundTripsAndRefusesTamperingAndReplay) {
    SecureKeys a, b;
    randombytes_buf(a.tx, sizeof a.tx);
    // Only one direction is set up: what a sends with tx, b opens with rx.
    std::memcpy(b.rx, a.tx, sizeof a.tx);
    Bytes plain = {kData, 0, 0, 'h', 'i'};
    Bytes sealed = Seal(a, plain);
    auto opened = Open(b, sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plain);
    EXPECT_FALSE(Open(b, sealed));  // replay
    // Sealed afresh so that it carries a new counter. Changing the frame already opened would not
    // tell tampering from replay.
    Bytes next = Seal(a, plain);
    next.back() ^= 1;
    EXPECT_FALSE(Open(b, next));
    Bytes header = Seal(a, plain);
    header[1] ^= 1;  // counter is authenticated
    EXPECT_FALSE(Open(b, header));
    // Too short to hold even the counter, so it must be refused before any decryption.
    EXPECT_FALSE(Open(b, Bytes{kSealed, 1, 2}));
}

}  // namespace
}  // namespace boleia::services::relay
