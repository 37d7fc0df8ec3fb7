// NetworkVariable<T>: a value replicated from its writer (the server or the object's owner)
// to everyone allowed to read it. Writes mark it dirty; the manager sends dirty values once
// per network tick, and a client that joins later gets the current value with the spawn.
// Supported T: int, float, bool, uint64_t (client ids), FixedString32Bytes/512Bytes.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/core/event.h"
#include "platform/net/fixed_string.h"
#include "platform/net/wire.h"

namespace boleia::net {

class NetworkBehaviour;

enum class NetworkVariableReadPermission { Everyone = 0, Owner = 1 };
enum class NetworkVariableWritePermission { Server = 0, Owner = 1 };

class NetworkVariableBase {
public:
    NetworkVariableBase(NetworkBehaviour* owner, NetworkVariableReadPermission read,
                        NetworkVariableWritePermission write);
    virtual ~NetworkVariableBase() = default;
    NetworkVariableBase(const NetworkVariableBase&) = delete;
    NetworkVariableBase& operator=(const NetworkVariableBase&) = delete;

    NetworkVariableReadPermission ReadPerm() const { return read_; }
    NetworkVariableWritePermission WritePerm() const { return write_; }
    bool CanClientRead(uint64_t clientId) const;
    bool CanClientWrite(uint64_t clientId) const;
    bool IsDirty() const { return dirty_; }

    // [SECTION] Used by the manager
    void WriteTo(ByteWriter& w) { Exchange(BufferSerializer(w), false); }
    // Applies a value that arrived; change notices fire when `notify` and it differs.
    bool ReadFrom(ByteReader& r, bool notify) {
        BufferSerializer s(r);
        return Exchange(s, notify);
    }
    void ResetDirty() { dirty_ = false; }
    uint64_t lastWriter = 0;  // client whose write is pending: not echoed back to it

protected:
    // Writes the value, or reads one and applies it: the one serializer of this value.
    virtual bool Exchange(BufferSerializer s, bool notify) = 0;
    bool CheckWrite() const;  // logs and refuses a write without permission
    void MarkDirty();
    NetworkBehaviour* behaviour_;

private:
    friend class NetworkManager;
    NetworkVariableReadPermission read_;
    NetworkVariableWritePermission write_;
    bool dirty_ = false;
};

template <class T>
class NetworkVariable : public NetworkVariableBase {
public:
    explicit NetworkVariable(
        NetworkBehaviour* owner, T initial = T{},
        NetworkVariableReadPermission read = NetworkVariableReadPermission::Everyone,
        NetworkVariableWritePermission write = NetworkVariableWritePermission::Server)
        : NetworkVariableBase(owner, read, write), value_(std::move(initial)) {}

    const T& Value() const { return value_; }
    // Refused (and logged) without write permission; an equal value changes nothing.
    void SetValue(const T& value) {
        if (!CheckWrite() || value == value_) return;
        T old = std::exchange(value_, value);
        MarkDirty();
        OnValueChanged.Invoke(old, value_);
    }
    NetworkVariable& operator=(const T& value) {
        SetValue(value);
        return *this;
    }

    // (previous value, new value); fires on the writer and on every receiver.
    Event<T, T> OnValueChanged;

protected:
    bool Exchange(BufferSerializer s, bool notify) override {
        if (s.IsWriter()) {
            T copy = value_;
            Serialize(s, copy);
            return true;
        }
        T incoming{};
        Serialize(s, incoming);
        if (!s.ok()) return false;
        if (incoming == value_) return true;
        T old = std::exchange(value_, std::move(incoming));
        if (notify) OnValueChanged.Invoke(old, value_);
        return true;
    }

private:
    T value_;
};

}  // namespace boleia::net
