// NimbusServices: one services client for the process and the start sequence of the room
// panels.
#include "online/NimbusServices.h"

#include <chrono>
#include <memory>
#include <thread>

#include "platform/core/world.h"

namespace boleia::online {

namespace {

// Holds the process's single services client and the sequences built on it. Services() creates the
// client on demand and the other functions reach it through there, so after ResetServices the next
// call starts with a fresh one. StartServices initialises before it signs in. DeleteRoom keeps a
// count of running deletions, which FinishPendingDeletions watches while it runs frames.
std::unique_ptr<services::ServicesClient>& Client() {
    static std::unique_ptr<services::ServicesClient> client;
    return client;
}

}  // namespace

services::ServicesClient& Services() {
    auto& client = Client();
    if (!client) client = std::make_unique<services::ServicesClient>();  // the world's store
    return *client;
}

Task<void> InitializeServices(World& world) {
    std::string why;
    std::string address = services::EnsureServices(world, &why);
    // An empty address is how EnsureServices reports failure; the reason it wrote to `why` goes
    // into the exception.
    if (address.empty())
        throw services::ServicesException("network", 0, "serviços indisponíveis: " + why);
    co_await Services().Initialize(address);
}

bool IsSignedIn() {
    return Services().IsSignedIn();
}

Task<services::client::SignInResult> SignInAnonymously() {
    return Services().SignInAnonymously();
}

const std::string& PlayerId() {
    return Services().PlayerId();
}

Task<void> StartServices(World& world, bool* signedInNow) {
    // Set to false first, so it stays false if initialising or signing in throws. The pointer must
    // remain valid until the task ends.
    if (signedInNow) *signedInNow = false;
    co_await InitializeServices(world);
    if (!IsSignedIn()) {
        co_await SignInAnonymously();
        if (signedInNow) *signedInNow = true;
    }
}

namespace {
int gPendingDeletions = 0;
}

Task<bool> DeleteRoom(std::string roomId) {
    // Raised before the request and lowered after success and failure alike, because the catch
    // turns errors into false. A missed decrement would make FinishPendingDeletions wait out its
    // full time.
    ++gPendingDeletions;
    bool ok = true;
    try {
        co_await Services().DeleteRoom(roomId);
    } catch (...) {
        ok = false;
    }
    --gPendingDeletions;
    co_return ok;
}

int PendingDeletions() {
    return gPendingDeletions;
}

void FinishPendingDeletions(World& world, float seconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::duration<float>(seconds);
    // The limit is real time, not the 1/60 s handed to each frame. With nothing pending it returns
    // without running a frame.
    while (gPendingDeletions > 0 && Clock::now() < until) {
        world.Frame(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ThrowTimeout() {
    // The cast to int makes the text read "15 s" instead of "15.000000 s".
    throw services::ServicesException(
        "timeout", 0, "sem resposta em " + std::to_string(int(kServicesStepTimeoutSeconds)) + " s");
}

void ResetServices() {
    Client().reset();
}

std::string ErrorText(std::exception_ptr error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const services::ServicesException& e) {
        // Without a message the code stands alone; with one they are joined, as in "timeout: sem
        // resposta em 15 s".
        if (e.message().empty()) return e.code();
        return e.code() + ": " + e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "erro desconhecido";
    }
}

}  // namespace boleia::online
