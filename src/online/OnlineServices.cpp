// OnlineServices: the world's services client and the services address it talks to.
#include "online/OnlineServices.h"

#include <cassert>

#include "platform/core/log.h"

namespace boleia {

OnlineServices::OnlineServices(World& world) : world_(world), client_(world.store) {}

// Looks the system up before making one, so repeated calls for a world share one client and its
// sign-in.
OnlineServices& OnlineServices::Of(World& world) {
    if (auto* services = world.GetSystem<OnlineServices>()) return *services;
    return *world.AddSystem(std::make_unique<OnlineServices>(world));
}

OnlineServices& OnlineServices::Current() {
    World* world = World::Current();
    assert(world && "OnlineServices::Current needs a running world: make one current first");
    return Of(*world);
}

// EnsureServices reports failure as an empty address with the reason in `why`. That becomes an
// exception here, before the client is given an address it could not use.
Task<void> OnlineServices::Initialize() {
    std::string why;
    std::string address = services::EnsureServices(world_, &why);
    if (address.empty())
        throw services::ServicesException("network", 0, "os serviços online não iniciaram: " + why);
    co_await client_.Initialize(address);
}

// The handler for ServicesException comes first because the broader std::exception handler would
// otherwise take it and return the full text. A null pointer throws nothing and falls through to
// the fixed text at the end.
std::string ErrorMessage(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const services::ServicesException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "erro desconhecido";
}

// Has no separate case for ServicesException, so the services' error code stays in the text.
std::string ErrorText(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "erro desconhecido";
}

namespace {
// Both parameters are taken by value: the coroutine's frame must own them, because RunDetached
// returns while the request may still be running.
Task<void> AwaitLogging(Task<void> request, std::string failureLog) {
    try {
        co_await request;
    } catch (...) {
        Log::Warning(failureLog + ErrorMessage(std::current_exception()));
    }
}
}  // namespace

// The returned task is dropped, so no caller could receive an error; AwaitLogging catches them all
// and logs them.
void RunDetached(Task<void> request, std::string failureLog) {
    AwaitLogging(std::move(request), std::move(failureLog));  // keeps running on its own
}

}  // namespace boleia
