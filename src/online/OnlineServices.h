// OnlineServices: the online services of one running game. One services client per world,
// shared by every room panel and by the relay starters, so the player signs in once and
// keeps the same player id for the life of the process (the game runs one world).
#pragma once

#include <string>

#include "platform/core/world.h"
#include "platform/services/services.h"

namespace boleia {

class OnlineServices : public WorldSystem {
public:
    explicit OnlineServices(World& world);

    // The world's services, made on first use (the current world's for the second form).
    static OnlineServices& Of(World& world);
    static OnlineServices& Current();

    // Initialise the services: the configured services address or the embedded instance.
    // A repeated call completes without error once the services run. Fails with
    // ServicesException "network" when the embedded instance could not start.
    Task<void> Initialize();
    bool IsSignedIn() const { return client_.IsSignedIn(); }
    // Anonymous sign-in. Two starters asking at the same moment both sign in; the device
    // identity in the store makes them the same player.
    Task<services::client::SignInResult> SignInAnonymously() {
        ++signInCalls_;
        return client_.SignInAnonymously();
    }
    const std::string& PlayerId() const { return client_.PlayerId(); }
    int signInCalls() const { return signInCalls_; }  // sign-in requests made in this run

    services::ServicesClient& client() { return client_; }

private:
    World& world_;
    services::ServicesClient client_;
    int signInCalls_ = 0;
};

// The text of a failed operation, as the starters log it: the services' message when the
// services answered, else what the error says.
std::string ErrorMessage(std::exception_ptr error);
std::string ErrorText(std::exception_ptr error);  // the full text ("code: message")

// Sends a request nobody waits for; a failure is logged as a warning after `failureLog`.
void RunDetached(Task<void> request, std::string failureLog);

}  // namespace boleia
