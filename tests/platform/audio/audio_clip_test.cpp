// AudioClip: samples in, WAV in and out, and the errors bad files give.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/audio/audio.h"

namespace boleia {
namespace {

// A RIFF/WAVE file with one format chunk and one data chunk, written by hand.
std::vector<uint8_t> Wav(int format, int channels, int rate, int bits,
                         const std::vector<uint8_t>& data, bool dataFirst = false) {
    std::vector<uint8_t> out;
    // WAV numbers are little-endian, so the low byte goes first: 16 is written as 16, 0, 0, 0.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    // Chunk names are exactly four characters with no terminator, which is why "fmt " carries a
    // trailing space.
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(t[i]));
    };
    auto fmt = [&] {
        tag("fmt ");
        // Size of the fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
        u32(16);
        u16(uint16_t(format));
        u16(uint16_t(channels));
        u32(uint32_t(rate));
        // Bytes per second, then bytes per frame: 8000 Hz mono at 16 bits gives 16000 and 2.
        u32(uint32_t(rate * channels * bits / 8));
        u16(uint16_t(channels * bits / 8));
        u16(uint16_t(bits));
    };
    auto body = [&] {
        tag("data");
        u32(uint32_t(data.size()));
        out.insert(out.end(), data.begin(), data.end());
    };
    tag("RIFF");
    // The total size stays zero, and the tests still expect these files to load, so the reader
    // must not depend on it.
    u32(0);
    tag("WAVE");
    tag("LIST");  // an unknown chunk is skipped
    // The size counts 3 bytes but 4 follow, because chunks are padded to an even length. A reader
    // that skipped only 3 would look for the next tag one byte early.
    u32(3);
    out.insert(out.end(), {'a', 'b', 'c', 0});  // odd size, padded
    if (dataFirst)
        body(), fmt();
    else
        fmt(), body();
    return out;
}

TEST(AudioClip, SamplesBecomeClampedPcmWithTheirLength) {
    std::vector<float> s = {0, 0.5f, -0.5f, 2.f, -2.f, NAN, 1, -1};
    auto clip = AudioClip::FromSamples("x", 2, 8000, s);
    ASSERT_TRUE(clip);
    // Eight interleaved values in two channels make four samples per channel, and the length is
    // counted from those.
    EXPECT_EQ(clip->samples(), 4);
    EXPECT_FLOAT_EQ(clip->length(), 4.f / 8000.f);
    // Full scale is 32767 both ways, so -1 gives -32767 and not -32768. 0.5 gives 16383.5, rounded
    // to 16384; values beyond 1 are clamped and NaN becomes silence.
    std::vector<int16_t> expected = {0, 16384, -16384, 32767, -32767, 0, 32767, -32767};
    EXPECT_EQ(std::vector<int16_t>(clip->pcm().begin(), clip->pcm().end()), expected);
}

TEST(AudioClip, BadArgumentsAreRefusedWithAReason) {
    std::vector<float> three = {0, 0, 0};
    // Three values cannot fill whole stereo frames. An empty list is refused with the same
    // message, although zero is a multiple of one.
    struct Case {
        int channels, rate;
        std::vector<float> samples;
        const char* why;
    } cases[] = {{3, 44100, three, "channels"},
                 {1, 4000, three, "sample rate"},
                 {2, 44100, three, "multiple"},
                 {1, 44100, {}, "multiple"}};
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(AudioClip::FromSamples("x", c.channels, c.rate, c.samples, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(AudioClip, WavRoundTripKeepsEverySample) {
    std::vector<float> s(2 * 500);
    // A peak of 0.9 keeps the tone clear of the clamp.
    for (size_t i = 0; i < s.size(); ++i) s[i] = std::sin(float(i) * 0.05f) * 0.9f;
    auto clip = AudioClip::FromSamples("tone", 2, 22050, s);
    auto back = AudioClip::FromWAV("tone", clip->EncodeWAV(), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->channels(), 2);
    EXPECT_EQ(back->frequency(), 22050);
    // Compares the stored 16-bit values, since the rounding from float happened before encoding.
    // Giving both end iterators makes a difference in length fail too.
    EXPECT_TRUE(
        std::equal(clip->pcm().begin(), clip->pcm().end(), back->pcm().begin(), back->pcm().end()));
}

TEST(AudioClip, ReadsEightTwentyFourBitAndFloatSamples) {
    std::string error;
    // 8-bit WAV samples are unsigned with 128 as silence, so 255 is just under full scale and 0 is
    // the negative peak.
    auto u8 = AudioClip::FromWAV("u8", Wav(1, 1, 8000, 8, {128, 255, 0}), &error);
    ASSERT_TRUE(u8) << error;
    EXPECT_EQ(u8->pcm()[0], 0);
    EXPECT_GT(u8->pcm()[1], 32000);
    EXPECT_EQ(u8->pcm()[2], -32767);

    // 24-bit: 0x400000 is half scale, 0xC00000 minus half.
    auto s24 = AudioClip::FromWAV("s24", Wav(1, 1, 8000, 24, {0, 0, 0x40, 0, 0, 0xC0}), &error);
    ASSERT_TRUE(s24) << error;
    EXPECT_NEAR(s24->pcm()[0], 16384, 1);
    EXPECT_NEAR(s24->pcm()[1], -16384, 1);

    // Format 3 is IEEE float. The eight bytes are one stereo frame, and 0.25 of 32767 rounds to
    // 8192.
    float f[2] = {0.25f, -1.f};
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), f, 8);
    auto f32 = AudioClip::FromWAV("f32", Wav(3, 2, 48000, 32, bytes), &error);
    ASSERT_TRUE(f32) << error;
    EXPECT_EQ(f32->channels(), 2);
    EXPECT_NEAR(f32->pcm()[0], 8192, 1);
    EXPECT_EQ(f32->pcm()[1], -32767);
}

TEST(AudioClip, DamagedOrUnsupportedWavFilesSayWhy) {
    std::vector<uint8_t> pcm16 = {1, 0, 2, 0};
    std::vector<uint8_t> cut = Wav(1, 1, 8000, 16, pcm16);
    // The RIFF header takes 12 bytes, the LIST chunk 12 and the format chunk's own header 8, so
    // its fields start at byte 32 and only 8 of their 16 bytes remain.
    cut.resize(40);  // inside the format chunk
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    } cases[] = {
        {{'R', 'I', 'F', 'F'}, "not a RIFF/WAVE"},
        {cut, "cut short"},
        {Wav(1, 1, 8000, 16, pcm16, /*dataFirst=*/true), "before the format"},
        {Wav(1, 3, 8000, 16, {1, 0, 2, 0, 3, 0}), "3 channels"},
        {Wav(2, 1, 8000, 16, pcm16), "not PCM"},
        {Wav(1, 1, 8000, 12, pcm16), "12-bit"},
        {Wav(1, 1, 1000, 16, pcm16), "sample rate"},
        {Wav(1, 1, 8000, 16, {}), "no samples"},
    };
    for (auto& c : cases) {
        // A fresh string per case, so the reason found must come from this call.
        std::string error;
        EXPECT_FALSE(AudioClip::FromWAV("bad", c.bytes, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(AudioClip::LoadWAV("/nonexistent/boleia.wav", &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace boleia
