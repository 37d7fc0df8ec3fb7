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
    // 30 and 31 (values and transforms on their own) went into ObjectState sections.
    ObjectState = 40,  // both ways: one object's calls, values and transform (sections)
};

// An ObjectState body is `objectId varint`, then sections up to its end, each opening with
// `tag varint` = behaviour index << 3 | kind:
//   Variables  length varint · the value mask (bit i: the behaviour's i-th value) · values
//   Transform  a transform update (see transform_codec.h)
//   Rpc        rpc index varint · argument length varint · the arguments
//   RpcRepeat  rpc index varint: the same arguments as the last Rpc of that call on that
//              object from this sender; reliable channel only, so both ends agree on it
//   Object     (behaviour 0) object id varint: the sections after it are that object's
//   Again      (behaviour 0) period varint · count varint: `count` more reliable calls,
//              each a repeat of the call `period` places back in this channel's history
//              of reliable calls (both ends keep it), so a pattern of per-frame calls on
//              several objects costs three bytes a tick; an Object section must follow
//              before any other section
// Everything a tick sends a peer on a channel shares one message until another kind of
// message comes between, in the order it was made, which keeps the per-sender order of
// calls across objects.
enum class SectionKind : uint8_t {
    Variables = 0,
    Transform = 1,
    Rpc = 2,
    RpcRepeat = 3,
    Object = 4,
    Again = 5
};
inline constexpr size_t kMaxAgainPeriod = 64;
inline constexpr uint64_t kMaxAgainCount = 1 << 16;

struct Section {
    uint16_t behaviour = 0;
    SectionKind kind = SectionKind::Variables;
    uint16_t rpc = 0;                // Rpc, RpcRepeat
    uint64_t objectId = 0;           // Object
    uint32_t period = 0, count = 0;  // Again
    const uint8_t* args = nullptr;   // Rpc: the arguments; Variables: mask and values
    size_t argsSize = 0;
};

inline void WriteSectionTag(ByteWriter& w, uint16_t behaviour, SectionKind kind) {
    w.VarU64(uint64_t(behaviour) << 3 | uint64_t(kind));
}

// Walks the sections of an ObjectState body after its object id. `handle(section, body)`
// must read a Transform section's bytes from `body` itself; it answers 1 to go
// on, 0 to stop quietly (the rest is ignored), -1 when the section is malformed. Returns
// false when the body or a section is malformed.
template <class F>
bool ForEachSection(ByteReader& body, F&& handle) {
    while (body.ok() && !body.AtEnd()) {
        const uint64_t tag = body.VarU64();
        if (!body.ok() || (tag >> 3) > 0xffff || (tag & 7) > 5) return false;
        Section s;
        s.behaviour = uint16_t(tag >> 3);
        s.kind = static_cast<SectionKind>(tag & 7);
        if (s.kind == SectionKind::Rpc || s.kind == SectionKind::RpcRepeat) {
            const uint64_t rpc = body.VarU64();
            if (!body.ok() || rpc > 0xffff) return false;
            s.rpc = uint16_t(rpc);
        }
        if (s.kind == SectionKind::Object) {
            s.objectId = body.VarU64();
            if (!body.ok() || s.behaviour != 0) return false;
        }
        if (s.kind == SectionKind::Again) {
            const uint64_t period = body.VarU64(), count = body.VarU64();
            if (!body.ok() || s.behaviour != 0 || period == 0 || period > kMaxAgainPeriod ||
                count == 0 || count > kMaxAgainCount)
                return false;
            s.period = uint32_t(period);
            s.count = uint32_t(count);
        }
        if (s.kind == SectionKind::Rpc || s.kind == SectionKind::Variables) {
            const uint64_t n = body.VarU64();
            if (!body.ok() || n > body.remaining()) return false;
            s.argsSize = size_t(n);
            s.args = body.Take(s.argsSize);
        }
        const int r = handle(s, body);
        if (r < 0 || !body.ok()) return false;
        if (r == 0) return true;
    }
    return body.ok();
}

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
