// Relay frames: bind encoding and checks, HMAC, and the sealed (encrypted) frames.
#include "services/relay_protocol.h"

#include <sodium.h>

#include <cstring>

namespace boleia::services::relay {

// Encodes, checks and encrypts the relay's datagrams. EncodeBind and ParseBind mirror each other;
// the parser yields views into the datagram, among them the signedPart and hmac that HmacValid can
// compare. Seal and Open work on a SecureKeys, where the send counter serves as both header and
// nonce and the ReplayWindow turns repeats away. Integers are written and read byte by byte, so
// the host's byte order does not matter. GetU16 and GetU64 check no length, so their callers must.
void PutU16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU64(Bytes& b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint16_t GetU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint64_t GetU64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

Bytes Frame(uint8_t type, std::span<const uint8_t> body) {
    Bytes b;
    b.reserve(1 + body.size());
    b.push_back(type);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
Bytes FrameU16(uint8_t type, uint16_t v, std::span<const uint8_t> body) {
    Bytes b;
    b.reserve(3 + body.size());
    b.push_back(type);
    PutU16(b, v);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Hmac(const Bytes& key, std::span<const uint8_t> data) {
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, key.data(), key.size());
    crypto_auth_hmacsha256_update(&st, data.data(), data.size());
    Bytes out(kHmacBytes);
    crypto_auth_hmacsha256_final(&st, out.data());
    return out;
}

// An empty key is refused because anyone could compute an HMAC under it. The size check also keeps
// the comparison from reading past mac.
bool HmacValid(const Bytes& key, std::span<const uint8_t> data, std::span<const uint8_t> mac) {
    if (mac.size() != kHmacBytes || key.empty()) return false;
    Bytes expected = Hmac(key, data);
    return sodium_memcmp(expected.data(), mac.data(), kHmacBytes) == 0;
}

// The cookie and connection data lengths take one byte each, so neither may exceed 255, and
// ParseBind accepts a cookie of 0 or 16 bytes only. The allocation id carries no length and must
// be exactly 16 bytes.
Bytes EncodeBind(const Bytes& allocationId, const Bytes& connectionData, uint64_t nonce,
                 const Bytes& key, const Bytes* peerPublicKey, const Bytes& cookie) {
    Bytes b;
    b.reserve(kMinBind + cookie.size() + connectionData.size() + kKxKeyBytes);
    b.push_back(kBind);
    b.push_back(kVersion);
    b.push_back(static_cast<uint8_t>(cookie.size()));
    b.insert(b.end(), cookie.begin(), cookie.end());
    b.insert(b.end(), allocationId.begin(), allocationId.end());
    b.push_back(static_cast<uint8_t>(connectionData.size()));
    b.insert(b.end(), connectionData.begin(), connectionData.end());
    PutU64(b, nonce);
    if (peerPublicKey) b.insert(b.end(), peerPublicKey->begin(), peerPublicKey->end());
    // The HMAC covers everything written so far, so a new field must be added above this line.
    Bytes mac = Hmac(key, b);
    b.insert(b.end(), mac.begin(), mac.end());
    return b;
}

std::optional<BindRequest> ParseBind(std::span<const uint8_t> d, bool secure) {
    if (d.size() < kMinBind || d[0] != kBind || d[1] != kVersion) return std::nullopt;
    BindRequest r;
    const size_t cookieLen = d[2];
    if (cookieLen != 0 && cookieLen != kCookieBytes) return std::nullopt;
    size_t at = 3;
    if (d.size() < at + cookieLen + kAllocationIdBytes + 1) return std::nullopt;
    r.cookie = d.subspan(at, cookieLen);
    at += cookieLen;
    r.allocationId = d.subspan(at, kAllocationIdBytes);
    at += kAllocationIdBytes;
    const size_t connLen = d[at++];
    // The size must match exactly, so trailing bytes are refused. With no cookie and 16 bytes of
    // connection data, at is 20 and rest is 16 + 8 + 32 = 56, so a plain bind is 76 bytes and a
    // secure one 108.
    const size_t rest = connLen + 8 + (secure ? kKxKeyBytes : 0) + kHmacBytes;
    if (d.size() != at + rest) return std::nullopt;
    r.connectionData = d.subspan(at, connLen);
    at += connLen;
    r.nonce = GetU64(d.data() + at);
    at += 8;
    if (secure) {
        r.peerPublicKey = d.subspan(at, kKxKeyBytes);
        at += kKxKeyBytes;
    }
    r.signedPart = d.subspan(0, at);
    r.hmac = d.subspan(at, kHmacBytes);
    return r;
}

// The peer key and nonce are in the input though HELLO_OK does not carry them: that ties the
// answer to one HELLO, and an old answer fails against a new nonce.
Bytes HelloOkMacInput(uint16_t index, std::span<const uint8_t> relayKey,
                      std::span<const uint8_t> peerKey, uint64_t nonce) {
    Bytes b{kBindOk};
    PutU16(b, index);
    b.insert(b.end(), relayKey.begin(), relayKey.end());
    b.insert(b.end(), peerKey.begin(), peerKey.end());
    PutU64(b, nonce);
    return b;
}

// Bit i of bits_ stands for counter highest_ - i. After 5 and then 8, bits_ ends in 1001: 6 is two
// back and still clear, so it is accepted, while a second 5 hits the set bit three back. Zero is
// refused; Seal starts at 1.
bool ReplayWindow::Accept(uint64_t counter) {
    if (counter == 0) return false;
    if (counter > highest_) {
        const uint64_t shift = counter - highest_;
        // Shifting a 64-bit value by 64 or more is undefined in C++, and after such a jump no old
        // bit is still in the window anyway.
        bits_ = shift >= 64 ? 0 : bits_ << shift;
        bits_ |= 1;
        highest_ = counter;
        return true;
    }
    const uint64_t back = highest_ - counter;
    if (back >= 64) return false;
    const uint64_t mask = uint64_t{1} << back;
    if (bits_ & mask) return false;
    bits_ |= mask;
    return true;
}

namespace {
// The counter fills the first 8 bytes and the rest stay zero, so a nonce is unique under a key as
// long as the counter is.
void NonceFor(uint64_t counter, uint8_t nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES]) {
    std::memset(nonce, 0, crypto_aead_chacha20poly1305_ietf_NPUBBYTES);
    for (int i = 0; i < 8; ++i) nonce[i] = static_cast<uint8_t>(counter >> (8 * i));
}
}  // namespace

Bytes Seal(SecureKeys& keys, std::span<const uint8_t> plain) {
    // The counter must not restart under the same tx key, because ChaCha20-Poly1305 breaks down
    // when a nonce is reused.
    const uint64_t counter = ++keys.sendCounter;
    Bytes out{kSealed};
    PutU64(out, counter);
    const size_t header = out.size();
    out.resize(header + plain.size() + crypto_aead_chacha20poly1305_ietf_ABYTES);
    uint8_t nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    NonceFor(counter, nonce);
    unsigned long long len = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(out.data() + header, &len, plain.data(), plain.size(),
                                              out.data(), header, nullptr, nonce, keys.tx);
    out.resize(header + len);
    return out;
}

std::optional<Bytes> Open(SecureKeys& keys, std::span<const uint8_t> sealed) {
    // One type byte and the 8-byte counter. With the 16-byte tag the shortest sealed datagram is
    // 25 bytes, and it opens to an empty frame, which the caller must handle.
    constexpr size_t header = 9;
    if (sealed.size() < header + crypto_aead_chacha20poly1305_ietf_ABYTES || sealed[0] != kSealed)
        return std::nullopt;
    const uint64_t counter = GetU64(sealed.data() + 1);
    uint8_t nonce[crypto_aead_chacha20poly1305_ietf_NPUBBYTES];
    NonceFor(counter, nonce);
    Bytes plain(sealed.size() - header);
    unsigned long long len = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(plain.data(), &len, nullptr,
                                                  sealed.data() + header, sealed.size() - header,
                                                  sealed.data(), header, nonce, keys.rx) != 0)
        return std::nullopt;
    // The window moves only for authentic datagrams, so forged counters cannot block it.
    if (!keys.window.Accept(counter)) return std::nullopt;
    plain.resize(len);
    return plain;
}

}  // namespace boleia::services::relay
