// AudioClip: PCM made from float samples or read from RIFF/WAVE bytes, and written back as WAV.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/audio/audio.h"

namespace boleia {

namespace {

// Turns float samples or the bytes of a RIFF/WAVE file into clips of interleaved 16-bit samples,
// and writes a clip back out as WAV. LoadWAV reads a file into memory and hands it to FromWAV,
// which walks the chunks, checks the format, then either copies 16-bit samples directly or decodes
// the other widths to float and passes them to FromSamples. Refused input gives a null clip and a
// text in *error, so a clip is returned only once it is filled.
constexpr int kMinFrequency = 8000, kMaxFrequency = 192000;
constexpr size_t kMaxWavBytes = size_t(256) << 20;  // a 25-minute stereo clip; more is refused

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

int16_t ToPcm16(float v) {
    // NaN has to go before the clamp, which would let it through to lround; infinities become
    // silence too, not full scale.
    if (!std::isfinite(v)) v = 0;
    v = std::clamp(v, -1.f, 1.f);
    // Scaling by 32767 keeps both ends in range: 1 gives 32767, -1 gives -32767, and 0.5 gives
    // 16383.5, rounded to 16384.
    return int16_t(std::lround(v * 32767.f));
}

// Little-endian reads that never pass the end of the span.
struct Reader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    // The first test guards the unsigned subtraction: skipping a padded odd chunk can leave `at`
    // one past the end. U16 and U32 do not check bounds themselves, so callers ask Has or compare
    // the chunk size first.
    bool Has(size_t n) const { return at <= bytes.size() && bytes.size() - at >= n; }
    uint32_t U32(size_t offset) const {
        return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
               uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
    }
    uint16_t U16(size_t offset) const { return uint16_t(bytes[offset] | bytes[offset + 1] << 8); }
};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

// One sample of the data chunk as a float in -1..1.
float DecodeSample(const uint8_t* p, int bits, bool isFloat) {
    if (isFloat) {
        float f;
        uint32_t u =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        std::memcpy(&f, &u, 4);
        return std::isfinite(f) ? f : 0.f;
    }
    switch (bits) {
        case 8:
            return (float(p[0]) - 128.f) / 128.f;  // 8-bit WAV is unsigned
        case 16:
            return float(int16_t(p[0] | p[1] << 8)) / 32768.f;
        case 24: {
            // The three bytes go into the top of the word so that the sample's sign bit becomes
            // the word's; the shift back down then extends it. FF FF FF becomes -256, then -1.
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
            return float(v >> 8) / 8388608.f;
        }
        default: {
            int32_t v = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
            // Divided as a double because a float cannot hold every 32-bit integer; rounding
            // happens once, at the end.
            return float(double(v) / 2147483648.0);
        }
    }
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int channels, int frequency,
                                                  std::span<const float> interleaved,
                                                  std::string* error) {
    if (channels != 1 && channels != 2) {
        Fail(error, "audio clip: " + std::to_string(channels) + " channels (1 or 2 are played)");
        return nullptr;
    }
    if (frequency < kMinFrequency || frequency > kMaxFrequency) {
        Fail(error, "audio clip: sample rate " + std::to_string(frequency) +
                        " Hz is outside 8000..192000");
        return nullptr;
    }
    // The channel check above has already ruled out a zero divisor here. Whole frames only, so
    // samples() divides evenly.
    if (interleaved.empty() || interleaved.size() % size_t(channels) != 0) {
        Fail(error, "audio clip: the sample count must be a non-zero multiple of the channels");
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->name_ = std::move(name);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->pcm_.reserve(interleaved.size());
    for (float v : interleaved) clip->pcm_.push_back(ToPcm16(v));
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWAV(std::string name, std::span<const uint8_t> bytes,
                                              std::string* error) {
    Reader r{bytes};
    // Returns nullptr so that each check can refuse in a single statement; it reads `name`, which
    // therefore is moved from only after the last call to it.
    auto fail = [&](std::string why) {
        Fail(error, "wav \"" + name + "\": " + why);
        return nullptr;
    };
    if (bytes.size() > kMaxWavBytes) return fail("larger than 256 MiB");
    if (!r.Has(12) || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    r.at = 12;
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t blockAlign = 0;
    std::span<const uint8_t> data;
    bool haveFmt = false, haveData = false;
    // Eight bytes are a chunk's tag and size. Unknown chunks are skipped, and the walk ends at the
    // first data chunk.
    while (r.Has(8) && !haveData) {
        const uint8_t* tag = bytes.data() + r.at;
        uint32_t size = r.U32(r.at + 4);
        r.at += 8;
        size_t available = bytes.size() - r.at;
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            // Both bounds are needed: 16 covers the fields read below, and `available` keeps those
            // reads inside the file.
            if (size < 16 || size > available) return fail("the format chunk is cut short");
            format = r.U16(r.at);
            channels = r.U16(r.at + 2);
            rate = r.U32(r.at + 4);
            blockAlign = r.U16(r.at + 12);
            bits = r.U16(r.at + 14);
            if (format == 0xFFFE) {  // extensible: the real format is the GUID's first word
                if (size < 40) return fail("the extensible format chunk is cut short");
                format = r.U16(r.at + 24);
            }
            haveFmt = true;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            if (!haveFmt) return fail("the data chunk comes before the format chunk");
            // Writers that stream sometimes leave the size unset: take what is there.
            size_t n = std::min<size_t>(size, available);
            data = bytes.subspan(r.at, n);
            haveData = true;
            break;
        }
        if (size > available) return fail("a chunk runs past the end of the file");
        // The size was just checked against the bytes left, so this sum cannot wrap. A 5-byte
        // chunk advances by 6.
        r.at += size + (size & 1);  // chunks are padded to even sizes
    }
    if (!haveFmt) return fail("no format chunk");
    if (!haveData) return fail("no data chunk");
    bool isFloat = format == 3;
    if (format != 1 && format != 3)
        return fail("format " + std::to_string(format) + " is not PCM or float");
    if (channels != 1 && channels != 2)
        return fail(std::to_string(channels) + " channels (1 or 2 are played)");
    if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return fail(std::to_string(bits) + "-bit samples are not read");
    if (rate < uint32_t(kMinFrequency) || rate > uint32_t(kMaxFrequency))
        return fail("sample rate " + std::to_string(rate) + " Hz is outside 8000..192000");
    size_t bytesPerSample = size_t(bits / 8);
    // Channels and bits are known to be valid by now, so a matching block size is at least 1 and
    // the division below is safe from zero.
    if (blockAlign != bytesPerSample * size_t(channels))
        return fail("the block size does not match the channels and sample size");
    // Rounds down, dropping a partial last frame: 10 bytes of 16-bit stereo make 2 frames.
    size_t frames = data.size() / blockAlign;
    if (frames == 0) return fail("no samples");
    // Going through float would alter samples: -32768 would decode to -1 and come back as -32767.
    if (bits == 16 && !isFloat) {  // the common case, copied as it is: bit-exact
        auto clip = std::shared_ptr<AudioClip>(new AudioClip());
        clip->name_ = std::move(name);
        clip->channels_ = channels;
        clip->frequency_ = int(rate);
        clip->pcm_.resize(frames * size_t(channels));
        // U16 takes offsets from the start of the file, hence the data chunk's own offset is
        // added.
        for (size_t i = 0; i < clip->pcm_.size(); ++i)
            clip->pcm_[i] = int16_t(r.U16(size_t(data.data() - bytes.data()) + 2 * i));
        return clip;
    }
    std::vector<float> samples(frames * size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = DecodeSample(data.data() + i * bytesPerSample, bits, isFloat);
    return FromSamples(std::move(name), channels, int(rate), samples, error);
}

std::shared_ptr<AudioClip> AudioClip::LoadWAV(const std::filesystem::path& file,
                                              std::string* error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        Fail(error, "wav " + file.string() + ": cannot be read (" + ec.message() + ")");
        return nullptr;
    }
    // Checked before reading so that an oversized file is never loaded; FromWAV applies the same
    // limit to the bytes it gets.
    if (size > kMaxWavBytes) {
        Fail(error, "wav " + file.string() + ": larger than 256 MiB");
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Catches a file that has a size but could not be opened, which leaves the stream failed
    // without reaching its end.
    if (!in.good() && !in.eof()) {
        Fail(error, "wav " + file.string() + ": read failed");
        return nullptr;
    }
    // The clip is named after the file without its extension: horn.wav becomes "horn".
    return FromWAV(file.stem().string(), bytes, error);
}

std::vector<uint8_t> AudioClip::EncodeWAV() const {
    std::vector<uint8_t> out;
    // One second of 44100 Hz stereo is 176400 bytes, which is also its byte rate below. 16-bit
    // data is always even, so no padding byte follows it.
    uint32_t dataBytes = uint32_t(pcm_.size() * 2);
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: the 44-byte header minus 8, plus the
    // data.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, uint16_t(channels_));
    PutU32(out, uint32_t(frequency_));
    PutU32(out, uint32_t(frequency_ * channels_ * 2));
    PutU16(out, uint16_t(channels_ * 2));
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (int16_t v : pcm_) PutU16(out, uint16_t(v));
    return out;
}

}  // namespace boleia
