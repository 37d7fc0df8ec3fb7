// Wire encoding of the networked-object layer: one byte buffer with a write and a read
// side, and one Serialize function per type that does both (so a message's writer and
// reader can never drift apart).
//
//   ints, ids     variable-length (7 bits a byte, low first); signed ints zig-zagged first
//   float         32-bit IEEE, little-endian
//   bool          one byte, 0 or 1 (anything else fails the read)
//   string        presence byte, then length (variable-length) and the UTF-8 bytes
//   array<T>      presence byte, then count (variable-length) and the elements
//   Vector3       3 floats x, y, z;  Quaternion  4 floats x, y, z, w
//
// Reading past the end, an overlong integer or a count beyond the buffer fails the whole
// read: `ok()` turns false and every later read returns zeros. Callers check `ok()` once.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"

namespace boleia::net {

using Bytes = std::vector<uint8_t>;

// Largest string or array a reader accepts, whatever the buffer holds.
inline constexpr size_t kMaxWireElements = 1 << 20;

class ByteWriter {
public:
    explicit ByteWriter(Bytes& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(v); }
    void VarU64(uint64_t v) {
        while (v >= 0x80) {
            out_.push_back(uint8_t(v) | 0x80);
            v >>= 7;
        }
        out_.push_back(uint8_t(v));
    }
    void VarI64(int64_t v) { VarU64((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) out_.push_back(uint8_t(bits >> (8 * i)));
    }
    void Raw(const uint8_t* data, size_t size) { out_.insert(out_.end(), data, data + size); }
    size_t size() const { return out_.size(); }
    Bytes& buffer() { return out_; }

private:
    Bytes& out_;
};

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool ok() const { return ok_; }
    void Fail() { ok_ = false; }
    size_t remaining() const { return ok_ ? size_t(end_ - p_) : 0; }
    bool AtEnd() const { return ok_ && p_ == end_; }
    const uint8_t* cursor() const { return p_; }

    uint8_t U8() {
        if (!ok_ || p_ >= end_) return Fail(), 0;
        return *p_++;
    }
    uint64_t VarU64() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = U8();
            if (!ok_) return 0;
            if (shift == 63 && b > 1) return Fail(), 0;  // more than 64 bits
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        return Fail(), 0;
    }
    int64_t VarI64() {
        uint64_t z = VarU64();
        return int64_t(z >> 1) ^ -int64_t(z & 1);
    }
    float F32() {
        if (remaining() < 4) return Fail(), 0.f;
        uint32_t bits =
            uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
        p_ += 4;
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // A view of the next `size` bytes (null and failed when fewer remain).
    const uint8_t* Take(size_t size) {
        if (remaining() < size) return Fail(), nullptr;
        const uint8_t* at = p_;
        p_ += size;
        return at;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
    bool ok_ = true;
};

// Writes or reads, depending on how it was made. Serialize(s, value) overloads below take
// one of these, so a message lists its fields once.
class BufferSerializer {
public:
    explicit BufferSerializer(ByteWriter& w) : writer_(&w) {}
    explicit BufferSerializer(ByteReader& r) : reader_(&r) {}
    bool IsReader() const { return reader_ != nullptr; }
    bool IsWriter() const { return writer_ != nullptr; }
    bool ok() const { return !reader_ || reader_->ok(); }
    void Fail() {
        if (reader_) reader_->Fail();
    }
    ByteWriter& writer() { return *writer_; }
    ByteReader& reader() { return *reader_; }

private:
    ByteWriter* writer_ = nullptr;
    ByteReader* reader_ = nullptr;
};

// [SECTION] Serialize overloads

inline void Serialize(BufferSerializer& s, bool& v) {
    if (s.IsWriter()) return s.writer().U8(v ? 1 : 0);
    uint8_t b = s.reader().U8();
    if (b > 1) s.Fail();
    v = b == 1;
}

inline void Serialize(BufferSerializer& s, uint8_t& v) {
    if (s.IsWriter()) return s.writer().U8(v);
    v = s.reader().U8();
}

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         sizeof(T) > 1) void Serialize(BufferSerializer& s, T& v) {
    if constexpr (std::is_signed_v<T>) {
        if (s.IsWriter()) return s.writer().VarI64(int64_t(v));
        int64_t x = s.reader().VarI64();
        if (x < int64_t(std::numeric_limits<T>::min()) ||
            x > int64_t(std::numeric_limits<T>::max()))
            return s.Fail();
        v = T(x);
    } else {
        if (s.IsWriter()) return s.writer().VarU64(uint64_t(v));
        uint64_t x = s.reader().VarU64();
        if (x > uint64_t(std::numeric_limits<T>::max())) return s.Fail();
        v = T(x);
    }
}

template <class E>
requires std::is_enum_v<E>
void Serialize(BufferSerializer& s, E& v) {
    auto raw = static_cast<std::underlying_type_t<E>>(v);
    Serialize(s, raw);
    v = static_cast<E>(raw);
}

inline void Serialize(BufferSerializer& s, float& v) {
    if (s.IsWriter()) return s.writer().F32(v);
    v = s.reader().F32();
}

inline void Serialize(BufferSerializer& s, Vector3& v) {
    for (int i = 0; i < 3; ++i) Serialize(s, v[i]);
}

inline void Serialize(BufferSerializer& s, Quaternion& q) {
    Serialize(s, q.x);
    Serialize(s, q.y);
    Serialize(s, q.z);
    Serialize(s, q.w);
}

// Length-prefixed bytes without a presence byte (the inner part of strings and texts).
inline void SerializeText(BufferSerializer& s, std::string& v, size_t maxBytes) {
    if (s.IsWriter()) {
        s.writer().VarU64(v.size());
        return s.writer().Raw(reinterpret_cast<const uint8_t*>(v.data()), v.size());
    }
    uint64_t n = s.reader().VarU64();
    if (n > maxBytes) return s.Fail();
    const uint8_t* at = s.reader().Take(size_t(n));
    if (!at) return;
    v.assign(reinterpret_cast<const char*>(at), size_t(n));
}

// A plain string travels as present; use std::optional<std::string> for one that may not.
inline void Serialize(BufferSerializer& s, std::string& v) {
    bool present = true;
    Serialize(s, present);
    if (!present) {
        v.clear();
        return;
    }
    SerializeText(s, v, kMaxWireElements);
}

template <class T>
void Serialize(BufferSerializer& s, std::vector<T>& v);

template <class T>
void Serialize(BufferSerializer& s, std::optional<T>& v) {
    bool present = v.has_value();
    Serialize(s, present);
    if (!present) {
        if (s.IsReader()) v.reset();
        return;
    }
    if (s.IsReader()) v.emplace();
    if constexpr (std::is_same_v<T, std::string>) {
        SerializeText(s, *v, kMaxWireElements);
    } else if constexpr (requires(T & t) {
                             t.begin();
                             t.resize(0);
                         }) {
        // Arrays: the presence byte is already written, so only count and elements.
        uint64_t n = v->size();
        Serialize(s, n);
        if (s.IsReader()) {
            if (n > kMaxWireElements || n > s.reader().remaining()) return s.Fail();
            v->resize(size_t(n));
        }
        if constexpr (std::is_same_v<T, std::vector<bool>>) {
            // Packed bools hand out proxies, not references: one element at a time.
            for (size_t i = 0; i < v->size(); ++i) {
                bool item = (*v)[i];
                Serialize(s, item);
                if (!s.ok()) return;
                (*v)[i] = item;
            }
        } else {
            for (auto& item : *v) {
                Serialize(s, item);
                if (!s.ok()) return;
            }
        }
    } else {
        Serialize(s, *v);
    }
}

// A plain vector travels as present; use std::optional<std::vector<T>> for one that may not.
template <class T>
void Serialize(BufferSerializer& s, std::vector<T>& v) {
    std::optional<std::vector<T>> wrapped;
    if (s.IsWriter()) wrapped = std::move(v);
    Serialize(s, wrapped);
    if (s.IsWriter())
        v = std::move(*wrapped);
    else
        v = wrapped ? std::move(*wrapped) : std::vector<T>{};
}

}  // namespace boleia::net
