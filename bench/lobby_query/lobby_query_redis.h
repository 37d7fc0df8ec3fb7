// lobby_query --redis: the listing through two daemons sharing a redis-server.
#pragma once

int RunRedisLobbyBench();  // prints its figures; 0 when every answer was right
