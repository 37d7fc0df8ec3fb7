// The layer's messages. A packet is a run of messages, each `type u8 · length varint ·
// body`; every body has one Serialize that writes and reads it. Private to src/platform/net.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/wire.h"

namespace boleia::net::proto {

enum class MessageType : uint8_t {
    ConnectionRequest = 1,   // client -> server
    ConnectionApproved = 2,  // server -> client
    SceneLoad = 3,           // server -> clients
    SceneLoaded = 4,         // client -> server
    SyncComplete = 5,        // server -> client: the initial objects are all there
    Spawn = 10,
    Despawn = 11,
    ServerRpc = 20,
    ClientRpc = 21,
    VariableDelta = 30,  // both ways: owner -> server -> others, server -> clients
    Transform = 31,      // both ways, like VariableDelta
};

// Largest message body accepted (a spawn with many texts stays far below).
inline constexpr size_t kMaxMessageBytes = 1 << 20;

struct ConnectionRequest {
    uint32_t protocolVersion = 0;
    void Serialize(BufferSerializer& s) { net::Serialize(s, protocolVersion); }
};

struct ConnectionApproved {
    uint64_t clientId = 0;
    uint32_t tickRate = 0;
    std::string scene;
    void Serialize(BufferSerializer& s) {
        net::Serialize(s, clientId);
        net::Serialize(s, tickRate);
        net::Serialize(s, scene);
    }
};

struct SceneMessage {  // SceneLoad and SceneLoaded
    std::string scene;
    void Serialize(BufferSerializer& s) { net::Serialize(s, scene); }
};

// What comes before a behaviour's own bytes in Rpc, VariableDelta and Transform messages.
struct Target {
    uint64_t objectId = 0;
    uint16_t behaviour = 0;
    void Serialize(BufferSerializer& s) {
        net::Serialize(s, objectId);
        net::Serialize(s, behaviour);
    }
};

struct RpcHeader {
    Target target;
    uint16_t rpc = 0;
    void Serialize(BufferSerializer& s) {
        target.Serialize(s);
        net::Serialize(s, rpc);
    }
};

struct SpawnHeader {
    enum Flags : uint8_t { kPlayer = 1, kDestroyWithScene = 2, kSceneObject = 4 };
    uint64_t objectId = 0;
    uint64_t owner = 0;
    uint8_t flags = 0;
    std::string prefab;       // dynamic objects
    uint32_t sceneIndex = 0;  // scene objects
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    void Serialize(BufferSerializer& s) {
        net::Serialize(s, objectId);
        net::Serialize(s, owner);
        net::Serialize(s, flags);
        if (flags & kSceneObject)
            net::Serialize(s, sceneIndex);
        else
            net::Serialize(s, prefab);
        net::Serialize(s, position);
        net::Serialize(s, rotation);
    }
};

struct Despawn {
    uint64_t objectId = 0;
    bool destroy = true;
    void Serialize(BufferSerializer& s) {
        net::Serialize(s, objectId);
        net::Serialize(s, destroy);
    }
};

template <class M>
Bytes Encode(M message) {
    Bytes out;
    ByteWriter w(out);
    BufferSerializer s(w);
    message.Serialize(s);
    return out;
}

template <class M>
bool Decode(ByteReader& r, M* message) {
    BufferSerializer s(r);
    message->Serialize(s);
    return r.ok();
}

// Splits a packet into messages; false at the first framing error (nothing after it is
// trusted). `handle(type, body)` returns false to reject a message, which also stops.
template <class F>
bool ForEachMessage(const uint8_t* data, size_t size, F&& handle) {
    ByteReader r(data, size);
    if (size == 0) return false;
    while (!r.AtEnd()) {
        uint8_t type = r.U8();
        uint64_t length = r.VarU64();
        if (!r.ok() || length > kMaxMessageBytes || length > r.remaining()) return false;
        const uint8_t* body = r.Take(size_t(length));
        ByteReader br(body, size_t(length));
        if (!handle(type, br)) return false;
    }
    return r.ok();
}

}  // namespace boleia::net::proto
