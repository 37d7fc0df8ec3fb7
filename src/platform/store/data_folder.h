// The persistent data folder: where the store, picture caches and screenshots live, and file
// access confined to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace boleia {

// The data folder for this run: `cliDataDir` (--data-dir) when not empty, else
// $XDG_DATA_HOME/boleia, else $HOME/.local/share/boleia. A relative $XDG_DATA_HOME is ignored,
// as the XDG rules ask; with neither variable usable it is "boleia-data" in the working folder.
// Everything the game keeps lives under this folder: the key-value store, settings.json, picture
// caches and screenshots. It is the one function a port replaces (Android: the folder of
// SDL_AndroidGetInternalStoragePath(); docs/android.md).
std::filesystem::path ResolveDataDir(const std::string& cliDataDir);

// Whether progress can be kept in `dir`: it is a folder (made now, with its parents, when
// missing) in which a file can be created. False with *problem saying why ("is a file, not a
// folder", "cannot be written (...)"), as a phrase that follows the folder's name; the game
// refuses to start then, rather than play a session it cannot save.
bool CheckDataDirUsable(const std::filesystem::path& dir, std::string* problem);

// Files under one root folder, named by paths relative to it ("vehicle_skins/SKIN_a.png").
// Names may come partly from player input, so a path that is empty, absolute or climbs out
// with ".." is refused: the operation logs why and returns false / nothing. Main thread or
// one worker at a time per file; the root is created on the first write.
class DataFolder {
public:
    explicit DataFolder(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root_; }

    // Replaces the file atomically, creating missing folders on the way.
    bool WriteFile(std::string_view relative, std::span<const std::uint8_t> bytes);
    // The whole file; nothing when it is missing (silently) or unreadable (logged).
    std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view relative) const;
    // True when a file was removed; false when there was none, or it is a folder (logged),
    // or removing failed (logged).
    bool DeleteFile(std::string_view relative);
    // True when the folder exists afterwards (made now or before).
    bool CreateFolder(std::string_view relative);
    // A file or folder of that name exists.
    bool Exists(std::string_view relative) const;

    // The full path for `relative`, or nothing (logged) when it would leave the root.
    std::optional<std::filesystem::path> Resolve(std::string_view relative) const;

private:
    std::filesystem::path root_;
};

}  // namespace boleia
