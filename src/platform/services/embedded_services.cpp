// EnsureServices: the configured services address, or one embedded instance per process.
#include <memory>
#include <mutex>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/services.h"
#include "platform/store/settings.h"
#include "services/embedded_server.h"

namespace boleia::services {
namespace {

// Held for the whole of each function below that touches gEmbedded, so two threads that ask at
// once can't start two servers: the second waits, then gets the first one's URL.
std::mutex gMutex;
std::unique_ptr<EmbeddedServer> gEmbedded;

}  // namespace

std::string EnsureServices(World& world, std::string* error) {
    if (world.settings) {
        // The newer key is read first and wins when both are set; an empty value counts as unset.
        for (const char* key : {SettingKeys::kServicesAddress, SettingKeys::kServicesAddressOld}) {
            std::string address = world.settings->Get(key, "");
            if (!address.empty()) return address;
        }
    }
    std::lock_guard lock(gMutex);
    if (gEmbedded && gEmbedded->Running()) return gEmbedded->BaseUrl();
    auto server = std::make_unique<EmbeddedServer>();
    std::string why;
    // The server stays local until it has started, so a failed start leaves gEmbedded as it was
    // and the next call tries again.
    if (!server->Start(&why)) {
        Log::Error("[SERVICES] embedded services did not start: " + why);
        if (error) *error = why;
        return "";
    }
    gEmbedded = std::move(server);
    return gEmbedded->BaseUrl();
}

void StopEmbeddedServices() {
    std::lock_guard lock(gMutex);
    if (gEmbedded) gEmbedded->Stop();
    gEmbedded.reset();
}

bool EmbeddedServicesRunning() {
    std::lock_guard lock(gMutex);
    return gEmbedded && gEmbedded->Running();
}

}  // namespace boleia::services
