// The relay's datagram framing, shared by the relay server and its clients (the game's
// transport shim carries opaque ENet packets in DATA frames). Integers are little-endian.
//
// Plain endpoint ("udp"), every datagram one frame:
//   BIND        peer->relay  01 | ver=2 | cookie len u8 | cookie | alloc id[16] | conn len u8 |
//                            conn[len] | nonce u64 | hmac[32]
//   COOKIE      relay->peer  05 | cookie[16]              (answer to a bind without a good cookie)
//   BIND_OK     relay->peer  02 | index u16               (0 = host, 1.. = clients)
//   REFUSED     relay->peer  03 | reason u8
//   DATA        peer->relay  10 | to index u16 | payload  (a client may only send to 0)
//               relay->peer  10 | from index u16 | payload
//   DATA_ALL    host->relay  11 | payload                 (relay sends DATA from 0 to every client)
//   PING / PONG              20 / 21 | token u64
//   PEER_JOINED relay->host  30 | index u16
//   PEER_LEFT   relay->host  31 | index u16
//   CLOSED      relay->peer  32 | reason u8               (dropped, or the allocation was freed)
//   LEAVE       peer->relay  40
// The bind HMAC is HMAC-SHA256 under the allocation key over every byte before it; the
// nonce must grow with every bind of the same allocation (replays are refused). A bind
// first goes without a cookie (length 0); the relay answers COOKIE to the address it came
// from, and only a bind that echoes that cookie is looked at further, so nobody binds an
// address they cannot receive at. The cookie is stateless on the relay: a keyed hash of
// the source address, the allocation id and a time bucket.
//
// Secure endpoint ("dtls"):
//   HELLO       peer->relay  01 | ver=2 | cookie len u8 | cookie | alloc id[16] | conn len u8 |
//                            conn[len] | nonce u64 | peer X25519 public key[32] | hmac[32]
//   COOKIE      relay->peer  05 | cookie[16]
//   HELLO_OK    relay->peer  02 | index u16 | relay X25519 public key[32] | hmac[32]
//               hmac over 02 | index | relay key | peer key | nonce, under the allocation key
//   REFUSED     relay->peer  03 | reason u8               (unauthenticated: a hint only)
//   SEALED      both ways    04 | counter u64 | ChaCha20-Poly1305 ciphertext of one plain frame
//               (DATA, DATA_ALL, PING, PONG, PEER_*, CLOSED, LEAVE); the 12-byte nonce is the
//               counter, the header is authenticated data; keys from crypto_kx.
//
// Nothing the relay sends to an address that has not echoed a cookie is longer than the
// datagram it answers (a bind is at least 60 bytes, COOKIE 17).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "services/codec.h"

namespace boleia::services::relay {

enum FrameType : uint8_t {
    kBind = 0x01,
    kBindOk = 0x02,
    kRefused = 0x03,
    kSealed = 0x04,
    kCookie = 0x05,
    kData = 0x10,
    kDataAll = 0x11,
    kPing = 0x20,
    kPong = 0x21,
    kPeerJoined = 0x30,
    kPeerLeft = 0x31,
    kClosed = 0x32,
    kLeave = 0x40,
};

enum Reason : uint8_t {
    kMalformed = 1,
    kUnknownAllocation = 2,
    kBadHmac = 3,
    kReplay = 4,
    kFull = 5,
    kTimedOut = 6,
    kAllocationFreed = 7,
    kLeft = 8,
};

constexpr uint8_t kVersion = 2;
constexpr size_t kAllocationIdBytes = 16;
constexpr size_t kKeyBytes = 64;
constexpr size_t kConnectionDataBytes = 16;
constexpr size_t kHmacBytes = 32;
constexpr size_t kKxKeyBytes = 32;
constexpr size_t kCookieBytes = 16;
constexpr size_t kMinBind = 2 + 1 + kAllocationIdBytes + 1 + 8 + kHmacBytes;
constexpr size_t kSealOverhead = 1 + 8 + 16;
constexpr size_t kMaxDatagram = 2048;  // larger datagrams are dropped
constexpr size_t kMaxPayload = kMaxDatagram - kSealOverhead - 3;
constexpr uint16_t kHostIndex = 0;

// A parsed BIND or HELLO; the spans point into the datagram.
struct BindRequest {
    std::span<const uint8_t> cookie;  // empty on a first bind
    std::span<const uint8_t> allocationId;
    std::span<const uint8_t> connectionData;
    uint64_t nonce = 0;
    std::span<const uint8_t> peerPublicKey;  // HELLO only
    std::span<const uint8_t> signedPart;     // bytes the HMAC covers
    std::span<const uint8_t> hmac;
};

Bytes Hmac(const Bytes& key, std::span<const uint8_t> data);
bool HmacValid(const Bytes& key, std::span<const uint8_t> data, std::span<const uint8_t> mac);

Bytes EncodeBind(const Bytes& allocationId, const Bytes& connectionData, uint64_t nonce,
                 const Bytes& key, const Bytes* peerPublicKey = nullptr, const Bytes& cookie = {});
std::optional<BindRequest> ParseBind(std::span<const uint8_t> d, bool secure);

Bytes HelloOkMacInput(uint16_t index, std::span<const uint8_t> relayKey,
                      std::span<const uint8_t> peerKey, uint64_t nonce);

void PutU16(Bytes& b, uint16_t v);
void PutU64(Bytes& b, uint64_t v);
uint16_t GetU16(const uint8_t* p);
uint64_t GetU64(const uint8_t* p);

Bytes Frame(uint8_t type, std::span<const uint8_t> body = {});
Bytes FrameU16(uint8_t type, uint16_t v, std::span<const uint8_t> body = {});

// Highest counter seen and a 64-wide window below it, as DTLS keeps one.
class ReplayWindow {
public:
    bool Accept(uint64_t counter);  // false for a repeat or one older than the window

private:
    uint64_t highest_ = 0;
    uint64_t bits_ = 0;
};

// One direction pair of an encrypted relay link.
struct SecureKeys {
    uint8_t rx[32];
    uint8_t tx[32];
    uint64_t sendCounter = 0;
    ReplayWindow window;
};

Bytes Seal(SecureKeys& keys, std::span<const uint8_t> plain);
std::optional<Bytes> Open(SecureKeys& keys, std::span<const uint8_t> sealed);

}  // namespace boleia::services::relay
