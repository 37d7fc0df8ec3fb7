// Application: version, quit and the guarded URL opener.
#include "platform/core/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <mutex>
#include <thread>

#include "boleia_version.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

// An address must pass a scheme and character filter before it goes anywhere, then it goes to the
// replacement opener if one is set, else to a spawned xdg-open. The replacement is one
// process-wide value and stays in effect until set again. Quitting goes through the current world
// and does nothing when there is none.
extern char** environ;

namespace boleia::Application {

namespace {
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

bool SpawnOpener(const std::string& url) {
    // argv is passed as is: the address never reaches a shell.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    pid_t pid = 0;
    // The error comes back as the return value, and a zero says only that the child was started.
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ);
    if (rc != 0) {
        Log::Warning("OpenURL: could not start xdg-open");
        return false;
    }
    // Reap it in the background so no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        // This blocks until the child exits, hence the separate thread and the pid captured by
        // value.
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
}  // namespace

std::string Version() {
    return BOLEIA_VERSION;
}

void Quit() {
    if (World* w = World::Current()) w->RequestQuit();
}

bool IsOpenableUrl(std::string_view url) {
    auto startsWith = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;  // no blanks or controls
    return true;
}

bool OpenURL(std::string_view url) {
    std::string address(url);
    if (!IsOpenableUrl(address)) {
        Log::Warning("OpenURL refused: only http and https addresses are opened");
        return false;
    }
    if (Opener()) return Opener()(address);
    return SpawnOpener(address);
}

void SetUrlOpenerForTests(std::function<bool(const std::string&)> opener) {
    // An empty function brings back xdg-open.
    Opener() = std::move(opener);
}

}  // namespace boleia::Application
