// Sign-in: anonymous player ids and signed session tokens (Ed25519), renewable. With a
// device identity and secret the same player id comes back on every sign-in.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "services/clock.h"
#include "services/codec.h"
#include "services/store.h"

namespace boleia::services {

struct Session {
    std::string playerId;
    std::string token;
    int64_t expiresMs = 0;
};

class AuthService {
public:
    // seed: 32 secret bytes (the secret file); the key pair is derived from it and its
    // public half published in the store so other instances accept our tokens.
    AuthService(Store& store, const Clock& clock, const Bytes& seed, int64_t tokenTtlMs);

    // deviceId and deviceSecret both empty: a new player. Both set: the device's player,
    // made on first use. Throws ServiceError (invalid_argument, invalid_device_secret).
    Session SignInAnonymous(const std::string& deviceId, const std::string& deviceSecret);
    // A fresh token for the holder of a valid one.
    Session Renew(const std::string& token);
    // The player id the token names; throws invalid_token or token_expired.
    std::string Verify(const std::string& token);

    const std::string& KeyId() const { return kid_; }

private:
    Session Issue(const std::string& playerId);
    bool PublicKeyFor(const std::string& kid, Bytes* out);

    Store& store_;
    const Clock& clock_;
    int64_t tokenTtlMs_;
    Bytes publicKey_;
    Bytes secretKey_;
    std::string kid_;
    std::mutex cacheMutex_;
    std::map<std::string, Bytes> keyCache_;  // kid -> public key of other instances
};

}  // namespace boleia::services
