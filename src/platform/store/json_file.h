// Private to src/platform/store: reading a JSON file the player or the operator may have
// damaged, shared by the store (which sets such a file aside) and the settings (which ignore it).
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/store/atomic_file.h"

namespace boleia {

// Reads and parses `file` into `out`. Missing: there is no such file (no problem text). Failed:
// it cannot be read or is not JSON, and *problem says which, as a phrase that follows the file's
// name: "cannot be read (...)" or "is not valid JSON at line L, column C". The text itself is
// never quoted (it may hold player data or secrets). `out` is only written on Ok.
ReadResult ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out,
                        std::string* problem);

}  // namespace boleia
