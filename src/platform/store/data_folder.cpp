// Data folder: resolving its location and file operations confined to it.
#include "platform/store/data_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/core/log.h"
#include "platform/store/atomic_file.h"

namespace boleia {
namespace {

// Picks the folder for the game's data, tests that it can be written, and carries out file
// operations below one root. The DataFolder operations pass their path through Resolve first and
// give up if it refuses, before touching the disk. Reading and writing then go through the
// whole-file functions of the store. Callers get false or an empty optional on failure, and the
// details go to the log.
constexpr size_t kMaxLoggedName = 200;

std::string ForLog(std::string_view name) {
    std::string out;
    for (char ch : name.substr(0, kMaxLoggedName)) {
        // Without the cast, a signed char would make the bytes of accented UTF-8 letters negative,
        // and they would turn into '?' as well. A name holding a line break, such as "a\nb", is
        // logged as "a?b".
        out += static_cast<unsigned char>(ch) < 0x20 ? '?' : ch;  // keep the log one line
    }
    if (name.size() > kMaxLoggedName) out += "...";
    return "\"" + out + "\"";
}

std::string Quoted(const std::filesystem::path& p) {
    std::string out = "\"";  // appended, not "\"" + string: GCC 12 warns on that falsely
    out += p.string();
    out += '"';
    return out;
}

}  // namespace

// The first usable choice wins: the command line as given, then XDG_DATA_HOME, then HOME.
std::filesystem::path ResolveDataDir(const std::string& cliDataDir) {
    if (!cliDataDir.empty()) return cliDataDir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over, as it would move with the working folder; "/srv/data" gives
    // "/srv/data/boleia".
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / "boleia";
    }
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "boleia";
    Log::Warning(
        "Data folder: neither XDG_DATA_HOME nor HOME is set; using \"boleia-data\" "
        "in the working folder. Pass --data-dir to choose one.");
    return "boleia-data";
}

// The problem text starts with a verb, so the caller can put the folder's name before it; the
// pointer must not be null. Success leaves the folder created.
bool CheckDataDirUsable(const std::filesystem::path& dir, std::string* problem) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The nearest part of the path that exists must be a folder, or nothing can go below it.
    for (fs::path p = dir; !p.empty(); p = p.parent_path()) {
        // Walks upwards from the full path. If "/a/b" is a file and dir is "/a/b/c", the first
        // round finds nothing, the second finds the file, and the message names "/a/b".
        const fs::file_status status = fs::status(p, ec);
        if (fs::exists(status)) {
            if (!fs::is_directory(status)) {
                *problem = p == dir ? "is a file, not a folder"
                                    : "is below \"" + p.string() + "\", which is a file";
                return false;
            }
            break;
        }
        // The parent of the root is the root itself, so without this the walk would not end.
        if (p == p.parent_path()) break;
    }
    fs::create_directories(dir, ec);
    // The return value is no use here: it is also false when the folder was already there. The
    // error code alone tells of a failure.
    if (ec) {
        *problem = "cannot be created (" + ec.message() + ")";
        return false;
    }
    // Saving replaces files through a temporary one in the same folder: try exactly that.
    const fs::path probe = dir / (".boleia-write-check-" + std::to_string(::getpid()));
    {
        // Cleared so that an older error is not given as the reason if the stream fails without
        // setting errno.
        errno = 0;
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        // A short text stays in the stream's buffer until the flush, which is where a full disk
        // would show.
        if (!out || !(out << "ok") || !(out.flush())) {
            *problem = std::string("cannot be written (") +
                       (errno ? std::strerror(errno) : "creating a file failed") + ")";
            fs::remove(probe, ec);
            return false;
        }
    }
    // The inner scope has closed the stream by now, so the probe is removed after its last use. A
    // failure to remove it does not change the answer.
    fs::remove(probe, ec);
    return true;
}

DataFolder::DataFolder(std::filesystem::path root) : root_(std::move(root)) {}

// Judges the path's text alone and never looks at the disk, so it works for files that do not
// exist yet. A refusal is logged with its reason.
std::optional<std::filesystem::path> DataFolder::Resolve(std::string_view relative) const {
    const char* problem = nullptr;
    const std::filesystem::path p(relative);
    if (relative.empty()) {
        problem = "it is empty";
    } else if (relative.find('\0') != std::string_view::npos) {
        // System calls stop at the first NUL, so the file opened would differ from the name that
        // was checked.
        problem = "it contains a NUL character";
    } else if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
        problem = "it is absolute";
    } else {
        for (const auto& part : p) {
            // Compares whole parts: "a..b" is allowed, while "a/../b" is refused even though it
            // would end inside the root.
            if (part == "..") problem = "it climbs out with \"..\"";
        }
        // Catches "." and "./", which are not empty but leave nothing to name below the root.
        if (!problem && p.lexically_normal() == ".") problem = "it names the root itself";
    }
    if (problem) {
        Log::Warning("Data folder: refused the path " + ForLog(relative) + ": " + problem + ".");
        return std::nullopt;
    }
    return root_ / p.lexically_normal();
}

bool DataFolder::WriteFile(std::string_view relative, std::span<const std::uint8_t> bytes) {
    const auto full = Resolve(relative);
    if (!full) return false;
    std::error_code ec;
    // WriteFileAtomic needs an existing folder, so "saves/one/a.json" gets both of its folders
    // here first.
    std::filesystem::create_directories(full->parent_path(), ec);
    if (ec) {
        Log::Error("Data folder: could not write " + Quoted(*full) +
                   ": creating its folder: " + ec.message());
        return false;
    }
    std::string error;
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Passes 0644 in place of the private default, so other accounts may read the file but not
    // write it.
    if (!WriteFileAtomic(*full, data, &error, 0644)) {
        Log::Error("Data folder: could not write " + Quoted(*full) + ": " + error);
        return false;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> DataFolder::ReadFile(std::string_view relative) const {
    const auto full = Resolve(relative);
    if (!full) return std::nullopt;
    std::string text;
    std::string error;
    switch (ReadWholeFile(*full, text, &error)) {
        case ReadResult::Missing:
            // A missing file is an ordinary answer and is not logged, unlike a failed read. An
            // empty file gives an empty vector, so callers can tell it from a missing one.
            return std::nullopt;
        case ReadResult::Failed:
            Log::Error("Data folder: could not read " + Quoted(*full) + ": " + error);
            return std::nullopt;
        case ReadResult::Ok:
            break;
    }
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

bool DataFolder::DeleteFile(std::string_view relative) {
    const auto full = Resolve(relative);
    if (!full) return false;
    std::error_code ec;
    // Looks at a link itself and not at what it points to, so a dangling link can still be deleted
    // and its target is left alone.
    const auto status = std::filesystem::symlink_status(*full, ec);
    if (!std::filesystem::exists(status)) return false;
    // The remove call below would also delete an empty folder, so folders are turned away first.
    if (std::filesystem::is_directory(status)) {
        Log::Warning("Data folder: " + Quoted(*full) + " is a folder; DeleteFile removes files.");
        return false;
    }
    if (!std::filesystem::remove(*full, ec)) {
        Log::Error("Data folder: could not delete " + Quoted(*full) + ": " + ec.message());
        return false;
    }
    return true;
}

bool DataFolder::CreateFolder(std::string_view relative) {
    const auto full = Resolve(relative);
    if (!full) return false;
    std::error_code ec;
    std::filesystem::create_directories(*full, ec);
    // Succeeds for a folder that was already there; the second test makes sure that what now has
    // the name is a folder.
    if (ec || !std::filesystem::is_directory(*full, ec)) {
        Log::Error("Data folder: could not create the folder " + Quoted(*full) + ": " +
                   (ec ? ec.message() : std::string("a file has that name")));
        return false;
    }
    return true;
}

bool DataFolder::Exists(std::string_view relative) const {
    const auto full = Resolve(relative);
    if (!full) return false;
    std::error_code ec;
    // Folders count too, links are followed, and a path that cannot be examined is answered with
    // false.
    return std::filesystem::exists(*full, ec);
}

}  // namespace boleia
