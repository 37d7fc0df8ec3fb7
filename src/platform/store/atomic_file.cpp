// Atomic file replacement (temporary file, fsync, rename, fsync of the folder) and whole reads.
#include "platform/store/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace boleia {
namespace {

// Replaces a file by writing a neighbour and renaming it over the target, clears away neighbours
// left by interrupted writes, and reads whole files through raw descriptors. Writer and cleaner
// must agree on the temporary name: a change to the infix or suffix on one side leaves files the
// other no longer recognises. Failures come back as a step name joined to the system's text for an
// errno value.
constexpr const char* kTempInfix = ".tmp-";
constexpr size_t kTempSuffixLength = 6;  // the XXXXXX mkstemp replaces

// The ranges are ASCII, so the locale plays no part: "a1B2c3" passes, "a1B2c" and "a1-2c3" do not.
bool IsTempSuffix(std::string_view suffix) {
    if (suffix.size() != kTempSuffixLength) return false;
    for (const char c : suffix) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

std::string Reason(const char* step, int err) {
    return std::string(step) + ": " + std::strerror(err);
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// One write may take fewer bytes than asked: if 6 of 10 are accepted, the next round offers the
// last 4. An interrupted call is repeated, and empty input succeeds without writing.
bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     std::string* error, unsigned mode) {
    // mkstemp in the target's own folder: rename is only atomic within one file system.
    std::string pattern = target.string() + kTempInfix + "XXXXXX";
    // mkstemp replaces the X letters in place, so it needs a writable copy that ends in NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        SetError(error, Reason("creating the temporary file", errno));
        return false;
    }
    const std::string temp(name.data());
    // The error number is passed in by value because unlink may overwrite errno before the message
    // is built.
    auto fail = [&](const char* step, int err) {
        ::unlink(temp.c_str());
        SetError(error, Reason(step, err));
        return false;
    };
    // mkstemp creates the file private, so the requested mode is set on the descriptor, where the
    // umask does not apply. The fsync must precede the rename, or a crash could leave the target's
    // name on incomplete contents.
    if (::fchmod(fd, mode_t(mode)) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        // Saved before close, which can change errno.
        const int err = errno;
        ::close(fd);
        return fail("writing the temporary file", err);
    }
    // Closing can still report a failed write. The descriptor is not closed a second time after an
    // error.
    if (::close(fd) != 0) return fail("closing the temporary file", errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail("renaming into place", errno);

    // The rename itself lives in the folder; without this a power cut can still lose it.
    // Some file systems refuse fsync on a folder; the file is in place by now, so go on.
    std::filesystem::path folder = target.parent_path();
    // A bare name such as "save.json" has an empty parent path, which open would not accept.
    if (folder.empty()) folder = ".";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

int RemoveStaleTemporaries(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // For "save.json" the prefix is "save.json.tmp-", 14 characters, so a match has exactly 20.
    const std::string prefix = target.filename().string() + kTempInfix;
    int removed = 0;
    // With the error code, a folder that is missing or cannot be listed ends the loop without an
    // exception, and the count so far is returned.
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length is compared first, so the substr below cannot start past the end of a short
        // name.
        if (name.size() != prefix.size() + kTempSuffixLength || name.rfind(prefix, 0) != 0 ||
            !IsTempSuffix(std::string_view(name).substr(prefix.size()))) {
            continue;
        }
        // lstat, not stat: a link with this name is not ours to follow or remove.
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

ReadResult ReadWholeFile(const std::filesystem::path& file, std::string& out, std::string* error) {
    out.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        SetError(error, Reason("opening", errno));
        return ReadResult::Failed;
    }
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;  // EISDIR lands here for a folder
            ::close(fd);
            // Drops the part already read, so a failed read never looks like a short file.
            out.clear();
            SetError(error, Reason("reading", err));
            return ReadResult::Failed;
        }
        if (n == 0) break;
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

std::string TextPosition(std::string_view text, size_t byteOffset) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < byteOffset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace boleia
