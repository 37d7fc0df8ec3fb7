// ServiceError: a failure that reaches the caller as {"error":{"code","message"}} with an
// HTTP status. Every code is listed in docs/services-api.md.
#pragma once

#include <stdexcept>
#include <string>

namespace boleia::services {

class ServiceError : public std::runtime_error {
public:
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
    return {401, "unauthorized", "missing bearer token: sign in first"};
}
inline ServiceError InvalidToken() {
    return {401, "invalid_token", "session token is not valid"};
}
inline ServiceError TokenExpired() {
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
inline ServiceError LobbyFull() {
    return {409, "lobby_full", "room is full"};
}
inline ServiceError AllocationFull() {
    return {409, "allocation_full", "relay allocation has no free connection"};
}
inline ServiceError Conflict(const std::string& m) {
    return {409, "conflict", m};
}
inline ServiceError PayloadTooLarge() {
    return {413, "payload_too_large", "request body is too large"};
}
inline ServiceError RateLimited() {
    return {429, "rate_limited", "rate limited"};
}
inline ServiceError StoreUnavailable() {
    return {503, "store_unavailable", "shared state store is unavailable"};
}
inline ServiceError Internal() {
    return {500, "internal", "internal error"};
}
}  // namespace err

}  // namespace boleia::services
