// The identity file: device identities and the public halves of signing keys kept in an
// embedded SQLite database, so a single instance without Redis knows its players again
// after a restart. Rooms and allocations stay in memory: they live by heartbeats.
#pragma once

#include <string>

#include "services/store.h"

namespace boleia::services {

// Opens the file at path (made with mode 0600 when missing) and puts its tables in place
// of store->devices and store->signingKeys. False and *error when it cannot be opened or
// is not an identity file.
bool UseIdentityFile(const std::string& path, Store* store, std::string* error);

}  // namespace boleia::services
