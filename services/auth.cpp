// Anonymous sign-in and session tokens: "v1.<payload>.<signature>", payload a base64url
// JSON {sub, iat, exp, kid}, signed with the instance's Ed25519 key.
#include "services/auth.h"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "services/errors.h"

namespace boleia::services {

namespace {
// Turns a device identity into a lasting player id, and issues and checks the signed tokens that
// name a player. Sign-in finds or creates the player and ends in Issue; Verify takes such a token
// apart again and returns the player id; Renew is Verify followed by Issue. The constructor
// derives the key pair and key id that both directions rely on. Public keys of other instances are
// read from the store on first use and kept in a map that calling threads share under a mutex.
constexpr size_t kMaxDeviceId = 128;
constexpr size_t kMinDeviceSecret = 16;
constexpr size_t kMaxDeviceSecret = 256;
constexpr size_t kMaxToken = 1024;

std::string HashDeviceSecret(const std::string& secret) {
    static const char kContext[] = "boleia-device-secret";
    uint8_t out[32];
    // The context goes in as the hash key, so the same secret hashed for another purpose gives
    // another digest. Changing it would make every stored device hash stop matching.
    crypto_generichash(out, sizeof out, reinterpret_cast<const uint8_t*>(secret.data()),
                       secret.size(), reinterpret_cast<const uint8_t*>(kContext),
                       sizeof kContext - 1);
    return Hex(out, sizeof out);
}
}  // namespace

AuthService::AuthService(Store& store, const Clock& clock, const Bytes& seed, int64_t tokenTtlMs)
    : store_(store), clock_(clock), tokenTtlMs_(tokenTtlMs) {
    EnsureSodium();
    publicKey_.resize(crypto_sign_PUBLICKEYBYTES);
    secretKey_.resize(crypto_sign_SECRETKEYBYTES);
    // The same seed gives the same key pair and so the same kid, which lets tokens outlive a
    // restart.
    crypto_sign_seed_keypair(publicKey_.data(), secretKey_.data(), seed.data());
    uint8_t digest[8];
    crypto_generichash(digest, sizeof digest, publicKey_.data(), publicKey_.size(), nullptr, 0);
    kid_ = Hex(digest, sizeof digest);
    // Published before the first token can be issued, so another instance can look the kid up.
    store_.signingKeys->Put(kid_, SigningKey{kid_, Hex(publicKey_)});
}

Session AuthService::SignInAnonymous(const std::string& deviceId, const std::string& deviceSecret) {
    // With no identity nothing is stored about the player: only the token leads back to this id.
    if (deviceId.empty() && deviceSecret.empty()) return Issue(RandomId());
    if (deviceId.empty() || deviceId.size() > kMaxDeviceId)
        throw err::InvalidArgument(
            "deviceId must be 1 to 128 characters when deviceSecret is sent");
    if (deviceSecret.size() < kMinDeviceSecret || deviceSecret.size() > kMaxDeviceSecret)
        throw err::InvalidArgument("deviceSecret must be 16 to 256 characters");
    const std::string hash = HashDeviceSecret(deviceSecret);
    Device fresh{deviceId, RandomId(), hash, clock_.NowMs()};
    // On true the fresh player id stands; otherwise the record already there decides and the fresh
    // id is dropped.
    if (store_.devices->Insert(deviceId, fresh)) return Issue(fresh.playerId);
    auto known = store_.devices->Get(deviceId);
    // The lengths must match first, because the comparison reads hash.size() bytes from both
    // sides.
    if (!known || known->secretHash.size() != hash.size() ||
        !ConstantTimeEqual(reinterpret_cast<const uint8_t*>(known->secretHash.data()),
                           reinterpret_cast<const uint8_t*>(hash.data()), hash.size()))
        throw err::InvalidDeviceSecret();
    return Issue(known->playerId);
}

Session AuthService::Renew(const std::string& token) {
    return Issue(Verify(token));
}

Session AuthService::Issue(const std::string& playerId) {
    const int64_t now = clock_.NowMs();
    Session s;
    s.playerId = playerId;
    s.expiresMs = now + tokenTtlMs_;
    nlohmann::json payload = {{"sub", playerId}, {"iat", now}, {"exp", s.expiresMs}, {"kid", kid_}};
    // The signature covers this exact text, prefix included, so checking it never depends on how
    // JSON is written out again.
    std::string signedPart = "v1." + Base64Url(payload.dump());
    uint8_t sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const uint8_t*>(signedPart.data()),
                         signedPart.size(), secretKey_.data());
    s.token = signedPart + "." + Base64Url(sig, sizeof sig);
    return s;
}

bool AuthService::PublicKeyFor(const std::string& kid, Bytes* out) {
    if (kid == kid_) {
        *out = publicKey_;
        return true;
    }
    {
        std::lock_guard lock(cacheMutex_);
        auto it = keyCache_.find(kid);
        if (it != keyCache_.end()) {
            *out = it->second;
            return true;
        }
    }
    // The store is asked with the lock released, so a slow look-up does not hold up cached ones.
    // Two threads may fetch the same key; the later write replaces the earlier.
    auto rec = store_.signingKeys->Get(kid);
    if (!rec) return false;
    auto key = FromHex(rec->publicKey);
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) return false;
    std::lock_guard lock(cacheMutex_);
    keyCache_[kid] = *key;
    *out = *key;
    return true;
}

std::string AuthService::Verify(const std::string& token) {
    if (token.size() > kMaxToken || token.rfind("v1.", 0) != 0) throw err::InvalidToken();
    // The search starts after the dot of "v1.", so this finds the one between payload and
    // signature.
    const size_t dot = token.find('.', 3);
    if (dot == std::string::npos || token.find('.', dot + 1) != std::string::npos)
        throw err::InvalidToken();
    auto payloadText = FromBase64Url(std::string_view(token).substr(3, dot - 3));
    auto sig = FromBase64Url(std::string_view(token).substr(dot + 1));
    if (!payloadText || !sig || sig->size() != crypto_sign_BYTES) throw err::InvalidToken();
    nlohmann::json payload;
    try {
        payload = nlohmann::json::parse(*payloadText);
        // On a non-const object, operator[] adds a null for a missing key, so an absent field
        // fails the type test.
        if (!payload.is_object() || !payload["kid"].is_string() || !payload["sub"].is_string() ||
            !payload["exp"].is_number_integer())
            throw err::InvalidToken();
    } catch (const nlohmann::json::exception&) {
        throw err::InvalidToken();
    }
    Bytes key;
    if (!PublicKeyFor(payload["kid"].get<std::string>(), &key)) throw err::InvalidToken();
    // The first dot bytes of the token are the signedPart that Issue signed.
    if (crypto_sign_verify_detached(reinterpret_cast<const uint8_t*>(sig->data()),
                                    reinterpret_cast<const uint8_t*>(token.data()), dot,
                                    key.data()) != 0)
        throw err::InvalidToken();
    // Checked after the signature, so only a genuinely signed token is called expired. A token is
    // already expired at exactly exp.
    if (payload["exp"].get<int64_t>() <= clock_.NowMs()) throw err::TokenExpired();
    return payload["sub"].get<std::string>();
}

}  // namespace boleia::services
