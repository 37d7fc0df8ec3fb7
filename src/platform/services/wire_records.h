// Conversions between the services' JSON answers and the client's plain records. Readers
// throw ServicesException "invalid_response" when an answer lacks a field or has the wrong type.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/services/services.h"

namespace boleia::services::client::wire {

SignInResult ReadSignIn(const nlohmann::json& j, std::string* token);
Room ReadRoom(const nlohmann::json& j);
RoomQueryResult ReadQueryResult(const nlohmann::json& j);
std::vector<std::string> ReadJoinedRooms(const nlohmann::json& j);
Allocation ReadAllocation(const nlohmann::json& j);
JoinAllocation ReadJoinAllocation(const nlohmann::json& j);
std::string ReadJoinCode(const nlohmann::json& j);

nlohmann::json WriteCreateRoom(const CreateRoomOptions& options);
nlohmann::json WriteDataUpdate(const RoomDataUpdate& update);
nlohmann::json WriteQuery(const RoomQuery& query);

}  // namespace boleia::services::client::wire
