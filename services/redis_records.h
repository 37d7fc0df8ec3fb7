// Records as Redis keeps them: the JSON text of records.h.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "services/errors.h"
#include "services/log.h"
#include "services/records.h"

namespace boleia::services {

template <class T>
std::string EncodeRecord(const T& v) {
    return nlohmann::json(v).dump();
}

// A record that does not parse is reported and reads as an unavailable store.
template <class T>
T DecodeRecord(std::string_view text) {
    try {
        return nlohmann::json::parse(text).get<T>();
    } catch (const nlohmann::json::exception& e) {
        slog::Error(std::string("redis: damaged record: ") + e.what());
        throw err::StoreUnavailable();
    }
}

// Rooms have a reader of their own that skips the JSON tree (redis_records.cpp).
template <>
Room DecodeRecord<Room>(std::string_view text);

}  // namespace boleia::services
