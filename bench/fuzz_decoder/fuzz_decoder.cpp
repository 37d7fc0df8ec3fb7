// libFuzzer target: any bytes through the packet framing and every message's decoder (object
// state sections and transform updates included), with call arguments and replicated
// values of the shapes the game sends. The decoder must
// refuse what is malformed without crashing, reading out of bounds or allocating wildly.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/net/fixed_string.h"
#include "platform/net/protocol.h"
#include "platform/net/rpc.h"
#include "platform/net/transform_codec.h"

using namespace boleia;
using namespace boleia::net;

namespace {

// Reads one value per type in Args. Decaying the types turns a parameter such as a const string
// reference into something the tuple can hold, and the tuple's default constructor zeroes numbers,
// so a read that fails early still leaves defined values.
template <class... Args>
void DecodeArgs(ByteReader& r) {
    std::tuple<std::decay_t<Args>...> t;
    BufferSerializer s(r);
    detail::SerializeArgs(s, t);
}

// A truck's values: 3 floats, 2 ints, 7 bools, a name and a skin address.
void Values(ByteReader& r) {
    // Bit i of the mask says whether value i follows, so a mask of 5 reads floats 0 and 2 and
    // skips 1. Bits from 14 up are ignored, and the loop ends at the first read that fails.
    uint64_t mask = r.VarU64();
    BufferSerializer s(r);
    for (int i = 0; i < 14 && s.ok(); ++i) {
        if (!(mask & (uint64_t(1) << i))) continue;
        if (i < 3) {
            float f;
            Serialize(s, f);
        } else if (i < 5) {
            int n;
            Serialize(s, n);
        } else if (i < 12) {
            bool b;
            Serialize(s, b);
        } else if (i == 12) {
            FixedString32Bytes t;
            Serialize(s, t);
        } else {
            FixedString512Bytes t;
            Serialize(s, t);
        }
    }
}

// Call arguments of the shapes the game's calls have, chosen by the call's index.
void Args(uint16_t rpc, ByteReader& body) {
    // The remainder maps every 16-bit index to a shape: 7 gives 2, the two strings and a number.
    switch (rpc % 5) {
        case 0:
            DecodeArgs<int, Vector3, Quaternion>(body);
            break;
        case 1:
            DecodeArgs<std::optional<std::vector<float>>>(body);
            break;
        case 2:
            DecodeArgs<std::string, std::string, uint64_t>(body);
            break;
        case 3:
            DecodeArgs<uint64_t, std::string, std::string, uint64_t>(body);
            break;
        default:
            DecodeArgs<int, int>(body);
            break;
    }
}

// Tells whether the body was accepted. The type is a raw input byte, so it may match no case and
// then reaches the final return false.
bool Message(uint8_t type, ByteReader& body) {
    using proto::MessageType;
    switch (static_cast<MessageType>(type)) {
        case MessageType::ConnectionRequest: {
            proto::ConnectionRequest m;
            return proto::Decode(body, &m);
        }
        case MessageType::ConnectionApproved: {
            proto::ConnectionApproved m;
            return proto::Decode(body, &m);
        }
        case MessageType::SceneLoad:
        case MessageType::SceneLoaded: {
            proto::SceneMessage m;
            return proto::Decode(body, &m);
        }
        case MessageType::SyncComplete:
            return body.AtEnd();
        case MessageType::Spawn: {
            proto::SpawnHeader h;
            if (!proto::Decode(body, &h)) return false;
            // The count comes from the input and has no cap of its own; what bounds the loop is
            // body.ok(), since each round reads at least a mask and a huge count stops once the
            // body runs out.
            uint64_t n = body.VarU64();
            codec::Baseline base;
            for (uint64_t i = 0; i < n && body.ok(); ++i) {
                Values(body);
                if (i % 2) codec::ReadBaseline(body, &base);  // behaviours that are transforms
            }
            return body.ok();
        }
        case MessageType::Despawn: {
            proto::Despawn m;
            return proto::Decode(body, &m);
        }
        case MessageType::ServerRpc:
        case MessageType::ClientRpc: {
            proto::RpcHeader h;
            if (!proto::Decode(body, &h)) return false;
            Args(h.rpc, body);
            return true;
        }
        case MessageType::ObjectState: {
            body.VarU64();  // the first object
            // No spawn message feeds this baseline; each ObjectState message starts from a default
            // one, which its transform sections share.
            codec::Baseline base;
            return proto::ForEachSection(body, [&](const proto::Section& sec, ByteReader& r) {
                switch (sec.kind) {
                    case proto::SectionKind::Variables: {
                        // A reader over this section's own bytes, so a mask that asks for too much
                        // fails here instead of eating into the next section.
                        ByteReader vr(sec.args, sec.argsSize);
                        Values(vr);
                        return vr.ok() ? 1 : -1;
                    }
                    case proto::SectionKind::Transform:
                        return codec::ReadUpdate(r, base, nullptr) ? 1 : -1;
                    case proto::SectionKind::Rpc: {
                        ByteReader ar(sec.args, sec.argsSize);
                        Args(sec.rpc, ar);
                        return 1;
                    }
                    default:
                        return 1;
                }
            });
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Whether messages were refused is ignored, as refusal is a normal outcome; the fuzzer looks
    // for crashes and sanitizer reports.
    proto::ForEachMessage(data, size, Message);
    return 0;
}
