// NetworkVariable<T>: a value replicated from its writer (the server or the object's owner)
// to everyone allowed to read it. Writes mark it dirty; the manager sends dirty values once
// per network tick, and a client that joins later gets the current value with the spawn.
// Supported T: int, float, bool, uint64_t (client ids), FixedString32Bytes/512Bytes.
// A float may set SendThreshold: while it keeps changing it goes out only once it has moved
// that far from the value last sent, and the tick after it stops changing its exact value
// goes out, so receivers always end on the writer's value.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>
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
    // This tick sends it: dirty, and past its threshold or come to rest.
    virtual bool DueForSend() const { return dirty_; }

    // [SECTION] Used by the manager
    void WriteTo(ByteWriter& w) { Exchange(BufferSerializer(w), false); }
    // Applies a value that arrived; change notices fire when `notify` and it differs.
    bool ReadFrom(ByteReader& r, bool notify) {
        BufferSerializer s(r);
        return Exchange(s, notify);
    }
    void ResetDirty() { dirty_ = false; }
    virtual void MarkSent() {}  // what receivers now hold
    void EndTick() { changedThisTick_ = false; }
    uint64_t lastWriter = 0;  // client whose write is pending: not echoed back to it

protected:
    // Writes the value, or reads one and applies it: the one serializer of this value.
    virtual bool Exchange(BufferSerializer s, bool notify) = 0;
    bool CheckWrite() const;  // logs and refuses a write without permission
    void MarkDirty();
    NetworkBehaviour* behaviour_;
    bool changedThisTick_ = false;  // written with a new value since the last tick

private:
    friend class NetworkManager;
    NetworkVariableReadPermission read_;
    NetworkVariableWritePermission write_;
    bool dirty_ = false;
    bool sendNow_ = false;  // the manager's decision for the current tick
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
    const T& FieldValueOf() const { return value_; }  // how field lists and `dump` read it
    // Refused (and logged) without write permission; an equal value changes nothing.
    void SetValue(const T& value) {
        if (!CheckWrite() || value == value_) return;
        T old = std::exchange(value_, value);
        MarkDirty();
        changedThisTick_ = true;
        OnValueChanged.Invoke(old, value_);
    }
    NetworkVariable& operator=(const T& value) {
        SetValue(value);
        return *this;
    }

    // (previous value, new value); fires on the writer and on every receiver.
    Event<T, T> OnValueChanged;

    // Floats only: the change, in the value's own units, worth sending while it keeps
    // changing (0: every change). For values written every frame, such as a speed.
    float SendThreshold = 0;

    bool DueForSend() const override {
        if (!IsDirty()) return false;
        if constexpr (std::is_floating_point_v<T>) {
            if (SendThreshold > 0 && changedThisTick_ &&
                std::abs(double(value_) - double(sent_)) < double(SendThreshold))
                return false;
        }
        return true;
    }
    void MarkSent() override {
        if constexpr (std::is_floating_point_v<T>) sent_ = value_;
    }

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
    T sent_ = value_;  // floats: the value receivers hold
};

}  // namespace boleia::net
