// Loads or creates the signing secret file (hex text, mode 0600, written with fsync).
#include "services/secret_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/log.h"

namespace boleia::services {

namespace {
// Gives the caller a 32-byte secret, from memory when there is no path and otherwise from a hex
// file that is read if present and created if not. An existing file that can't be read or decoded
// is an error and is left in place, so a new secret doesn't silently replace it.
constexpr size_t kSecretBytes = 32;

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}
}  // namespace

bool LoadOrCreateSecret(const std::string& path, Bytes* secret, std::string* error) {
    if (path.empty()) {
        *secret = RandomBytes(kSecretBytes);
        return true;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        // The mask covers the group and other bits: 0600 gives 0, while 0640 gives 040 and logs
        // the warning, but loading goes on.
        if (fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
            slog::Warning("secret file " + path + " is readable by others: chmod 600 it");
        std::string text(256, '\0');
        ssize_t n = read(fd, text.data(), text.size());
        close(fd);
        if (n < 0) {
            *error = "cannot read secret file " + path + ": " + std::strerror(errno);
            return false;
        }
        text.resize(static_cast<size_t>(n));
        auto bytes = FromHex(Trim(text));
        if (!bytes || bytes->size() != kSecretBytes) {
            *error = "secret file " + path +
                     " is damaged (expected 64 hex digits); move it away to make a new one";
            return false;
        }
        *secret = std::move(*bytes);
        return true;
    }
    // Only a missing file leads on to creation; a permission error, for instance, ends here.
    if (errno != ENOENT) {
        *error = "cannot open secret file " + path + ": " + std::strerror(errno);
        return false;
    }
    Bytes fresh = RandomBytes(kSecretBytes);
    std::string text = Hex(fresh) + "\n";
    // O_EXCL lets just one of several starting processes create the file; the others get EEXIST
    // and go back to reading.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return LoadOrCreateSecret(path, secret, error);  // lost a race
        *error = "cannot create secret file " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok =
        write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
    close(fd);
    if (!ok) {
        // A partly written file left behind would be refused as damaged at the next start.
        unlink(path.c_str());
        *error = "cannot write secret file " + path + ": " + std::strerror(errno);
        return false;
    }
    slog::Info("made a new signing secret file " + path);
    *secret = std::move(fresh);
    return true;
}

}  // namespace boleia::services
