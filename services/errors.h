// ServiceError: a failure that reaches the caller as {"error":{"code","message"}} with an
// HTTP status. Every code is listed in docs/services-api.md.
#pragma once

#include <stdexcept>
#include <string>

namespace boleia::services {

// Carries a failure as an HTTP status, a fixed code and a readable message from where it is thrown
// to the HTTP layer that writes it out. The functions in err only build the error; the caller
// throws it. Each ties a code to its status, so the two cannot drift apart between call sites. The
// code text is also compared in http_api.cpp to decide which failures count as guesses, so
// renaming one here means changing it there.
class ServiceError : public std::runtime_error {
public:
    // Must stay non-explicit: the functions below return bare {status, code, message} lists. The
    // message is kept by the base class and read back with what().
    ServiceError(int status, std::string code, const std::string& message)
        : std::runtime_error(message), status_(status), code_(std::move(code)) {}
    int Status() const { return status_; }
    const std::string& Code() const { return code_; }

private:
    int status_;
    std::string code_;
};

// The codes, in one place so the API and its documentation stay in step.
namespace err {
inline ServiceError InvalidJson(const std::string& m) {
    return {400, "invalid_json", m};
}
inline ServiceError InvalidArgument(const std::string& m) {
    return {400, "invalid_argument", m};
}
inline ServiceError InvalidContinuation() {
    return {400, "invalid_continuation", "continuation token is not valid for this query"};
}
inline ServiceError Unauthorized() {
    // For a call without a usable bearer header. Unlike invalid_token, it does not count towards
    // the address back-off.
    return {401, "unauthorized", "missing bearer token: sign in first"};
}
inline ServiceError InvalidToken() {
    return {401, "invalid_token", "session token is not valid"};
}
inline ServiceError TokenExpired() {
    // Kept apart from invalid_token so that an ordinary client whose session ran out is not
    // counted as guessing.
    return {401, "token_expired", "session token has expired: sign in again"};
}
inline ServiceError InvalidDeviceSecret() {
    return {401, "invalid_device_secret", "device secret does not match this device identity"};
}
inline ServiceError NotHost() {
    return {403, "not_host", "only the room's host may do this"};
}
inline ServiceError Forbidden(const std::string& m) {
    return {403, "forbidden", m};
}
inline ServiceError LobbyNotFound() {
    // RoomIdOf also throws this for an id of impossible shape, so a malformed id and an unknown
    // one look alike.
    return {404, "lobby_not_found", "room not found"};
}
inline ServiceError NotMember() {
    return {404, "player_not_member", "player is not a member of this room"};
}
inline ServiceError AllocationNotFound() {
    return {404, "allocation_not_found", "relay allocation not found"};
}
inline ServiceError JoinCodeNotFound() {
    return {404, "join_code_not_found", "no relay allocation has this join code"};
}
inline ServiceError RouteNotFound() {
    return {404, "not_found", "no such call"};
}
inline ServiceError LobbyFull(int maxPlayers) {
    return {409, "lobby_full",
            "room is full: all " + std::to_string(maxPlayers) + " places are taken"};
}
inline ServiceError AllocationFull(int maxConnections) {
    return {409, "allocation_full",
            "relay allocation is full: all " + std::to_string(maxConnections) +
                " client connections are bound"};
}
inline ServiceError Conflict(const std::string& m) {
    return {409, "conflict", m};
}
// "64 KiB" for 65536, "1000 bytes" for 1000.
inline std::string ByteSize(size_t bytes) {
    // Only whole multiples are shortened: 1536 stays "1536 bytes". The lower bound keeps 0 from
    // becoming "0 KiB".
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}
inline ServiceError PayloadTooLarge(size_t limitBytes) {
    return {413, "payload_too_large", "request body is over " + ByteSize(limitBytes)};
}
inline ServiceError HeaderTooLarge(size_t limitBytes) {
    return {431, "header_too_large", "request header is over " + ByteSize(limitBytes)};
}
// m names the limit: "rate limited: over 20 calls per second per player".
inline ServiceError RateLimited(const std::string& m) {
    return {429, "rate_limited", m};
}
// A cap on what one player (or the whole service) may hold; m names it.
inline ServiceError LimitReached(const std::string& m) {
    return {429, "limit_reached", m};
}
inline ServiceError BackedOff(int64_t waitMs) {
    // Rounds up, so a caller who waits the stated time is not early: 1 ms gives 1 s, 1000 ms gives
    // 1 s, 1001 ms gives 2 s.
    return {429, "backed_off",
            "too many failed attempts from this address: wait " +
                std::to_string((waitMs + 999) / 1000) + " s"};
}
inline ServiceError TooManyConnections(int limit) {
    return {503, "too_many_connections",
            "this address already holds " + std::to_string(limit) +
                " open connections, the most allowed: close some first"};
}
inline ServiceError ServerFull(int limit) {
    return {503, "server_full",
            "the service holds its limit of " + std::to_string(limit) +
                " open connections: try again shortly"};
}
inline ServiceError StoreUnavailable() {
    return {503, "store_unavailable", "shared state store is unavailable"};
}
inline ServiceError Internal() {
    // Carries no detail on purpose of its callers: the HTTP layer logs the real cause and sends
    // only this text.
    return {500, "internal", "internal error"};
}
}  // namespace err

}  // namespace boleia::services
