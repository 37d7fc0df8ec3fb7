// The signing secret: 32 random bytes kept in a file that only the server's user reads.
#pragma once

#include <string>

#include "services/codec.h"

namespace boleia::services {

// Reads the secret at path, or makes one there (mode 0600) when the file does not exist.
// An empty path gives a fresh secret that lives only as long as the process.
// Returns false and sets *error when the file cannot be read, made or is damaged.
bool LoadOrCreateSecret(const std::string& path, Bytes* secret, std::string* error);

}  // namespace boleia::services
