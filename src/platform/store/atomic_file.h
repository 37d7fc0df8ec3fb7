// Whole-file reads and crash-safe whole-file writes, shared by the store and the data folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace boleia {

// Writes `bytes` to a temporary file beside `target`, flushes it to the disk, renames it over
// `target` and flushes the folder, so a crash leaves either the old file or the new one, never
// a mix. The folder must exist. On failure the target is untouched, the temporary file is
// removed and *error (when given) says which step failed and why. `mode` is the new file's
// permission bits (private by default).
bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     std::string* error, unsigned mode = 0600);

// Removes the temporary files an interrupted WriteFileAtomic of `target` left beside it (a crash
// between creating and renaming one). Only regular files in target's own folder named exactly
// "<target's name>.tmp-" plus the six letters or digits of a temporary name are touched; links,
// folders and every other name stay. Returns how many were removed. Call it before the first
// write of `target`, while nothing else writes it.
int RemoveStaleTemporaries(const std::filesystem::path& target);

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into `out`. Missing: there is no such file (no error text);
// Failed: it exists but cannot be read (a folder, no permission, I/O error) and *error says why.
ReadResult ReadWholeFile(const std::filesystem::path& file, std::string& out, std::string* error);

// "line 3, column 14" for a byte offset into `text`, for parse errors that must not quote
// the text itself (it may hold player data or secrets).
std::string TextPosition(std::string_view text, size_t byteOffset);

}  // namespace boleia
