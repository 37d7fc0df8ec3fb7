// The online world's replication pieces:
//   "MenuCidades"/"PainelCidades"   the city panel of TruckSpawnerNetworked ("Cidade_<nome>"
//                                   buttons, "txtStatus", "txtCode" with the room's code);
//   "TruckSpawnerNetworked"         the spawner (a scene network object) with the game's
//                                   catalog and one "CidadesSpawn/<nome>" transform per city;
//   "SpawnerPedestres"              a Spawner that gives every player a proxy walker
//                                   ("Pedestre": PlayerNetworkFollow, visible to the others);
//   "Chat"                          the chat box (ChatManager): "BtnChat" opens and closes
//                                   "PainelChat" with the conversation, "chatInput" and
//                                   "sendButton".
// Every catalog vehicle is registered as a network template. `spawner` picks the vehicle
// spawner the world uses (by cities unless a scene asks otherwise).
#pragma once

#include "platform/core/world.h"

namespace boleia {

enum class OnlineSpawnerKind { Cidades = 0, Opcoes = 1, Automatico = 2 };

void AddOnlineReplication(World& world, Transform* canvas,
                          OnlineSpawnerKind spawner = OnlineSpawnerKind::Cidades);

// The proxy walker template every player gets in the online world.
Prefab MakeProxyWalkerTemplate();

}  // namespace boleia
