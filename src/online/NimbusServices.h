// NimbusServices: the online services as the room panels reach them — one services client for
// the whole process (the player stays signed in across scenes), and the start sequence that
// every room panel runs before its first lobby or relay call.
//
// The address is the "servicesAddress" setting, else the embedded instance on loopback
// (services::EnsureServices). Main thread only.
#pragma once

#include <chrono>
#include <string>

#include "platform/core/routine.h"
#include "platform/core/task.h"
#include "platform/services/services.h"

namespace boleia {
class World;
}

namespace boleia::online {

// The process's services client, made on first use.
services::ServicesClient& Services();

// Initialise the services: finds the address and initialises the client. Calling it again
// while the services run completes at once without error. Fails with ServicesException
// ("network" when no embedded instance could start).
Task<void> InitializeServices(World& world);
bool IsSignedIn();
Task<services::client::SignInResult> SignInAnonymously();
const std::string& PlayerId();  // "" until signed in

// The common start sequence: initialise, then sign in unless signed in already.
// `signedInNow`, when given, tells whether this call signed in.
Task<void> StartServices(World& world, bool* signedInNow = nullptr);

// Forgets the client (tests, and the game before its world goes): requests in flight finish,
// queued ones fail "cancelled"; the next Services() makes a new, signed-out client.
void ResetServices();

// The text of a failed services call, as log lines and panels show it: the message, else the
// code ("network: connection refused").
std::string ErrorText(std::exception_ptr error);

// Runs a services call to its end and forgets its result and any error.
template <class T>
Task<void> Forget(Task<T> call) {
    try {
        co_await call;
    } catch (...) {
    }
}

// Deletes a room, true when the services did. Counted as pending until it completes, so that
// a quitting game can let it reach the services (FinishPendingDeletions).
Task<bool> DeleteRoom(std::string roomId);
int PendingDeletions();
// Runs frames of `world` until no deletion is pending or `seconds` of real time have passed.
void FinishPendingDeletions(World& world, float seconds);

// How long a services step may take before the panels give up on it, in real seconds.
inline constexpr float kServicesStepTimeoutSeconds = 15;

// In a routine, a services step bounded in real (wall-clock) time:
//     auto call = Services().CreateRoom(options);
//     co_await DoneOrLate(call);
//     Room room = Take(call);  // rethrows its error; "timeout" when it never answered
template <class T>
WaitUntil DoneOrLate(const Task<T>& call, float seconds = kServicesStepTimeoutSeconds) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<float>(seconds));
    return WaitUntil{
        [call, until] { return call.IsDone() || std::chrono::steady_clock::now() >= until; }};
}
void ThrowTimeout();
template <class T>
T Take(const Task<T>& call) {
    if (!call.IsDone()) ThrowTimeout();
    if constexpr (std::is_void_v<T>)
        call.Result();
    else
        return call.Result();
}

}  // namespace boleia::online
