// What the network manager's source files share (network_*.cpp); nothing outside them uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/net/protocol.h"
#include "platform/net/rpc.h"
#include "platform/net/transport.h"

namespace boleia::net {

using proto::MessageType;

// A message's type as it goes on the wire (its first byte).
inline uint8_t TypeByte(MessageType type) {
    return static_cast<uint8_t>(type);
}

// The transport channel of a call's delivery.
inline uint8_t ChannelOf(RpcDelivery delivery) {
    return delivery == RpcDelivery::Reliable ? NimbusTransport::kReliableChannel
                                             : NimbusTransport::kUnreliableChannel;
}

// Bytes of v as a compact (variable-length) integer.
inline size_t VarIntSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) v >>= 7, ++n;
    return n;
}

}  // namespace boleia::net
