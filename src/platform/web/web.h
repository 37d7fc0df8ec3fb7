// Picture downloads: a PNG or JPEG fetched from an http(s) address that a player typed, on a
// worker thread (libcurl), decoded (stb_image) and handed back on the main thread as a Task.
//
// The address comes from outside, so every download is held to limits a phone can live with:
//   - schemes http and https only, on the address and on every redirect (at most 3 of them);
//   - the address at most 2,048 bytes;
//   - at most 8 MiB of body (a larger announced size is refused before the transfer);
//   - at most 4096 x 4096 pixels, read from the picture's header before any pixel is decoded;
//   - 15 s for the whole transfer, connection included;
//   - at most 4 transfers at once; later ones wait in line (at most 64 waiting).
// Each limit fails the download with its own short text (Portuguese, as it follows the game's
// log lines), e.g. "tempo esgotado (15 s)". Nothing is written anywhere: caching is the
// caller's business.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/core/task.h"
#include "platform/render/image.h"

namespace boleia {
class World;
}

namespace boleia::web {

struct DownloadLimits {
    size_t maxAddressBytes = 2048;
    size_t maxBodyBytes = 8u << 20;  // 8 MiB
    int maxSide = 4096;              // pixels, width and height
    int maxRedirects = 3;
    float timeoutSeconds = 15;  // the whole transfer
    int maxConcurrent = 4;      // worker threads
    size_t maxWaiting = 64;     // queued behind the running ones
};

// The outcome of one download: the decoded picture, or why there is none.
struct PictureDownload {
    bool ok = false;
    render::Image image;  // straight RGBA, rows top to bottom; valid when ok
    std::string error;    // why it failed; empty when ok
    long httpStatus = 0;  // the last answer's status (0 without one)
};

// Starts a download; the task completes on the main thread of `world` with the result (it
// never throws). Downloads still running when the world goes are cancelled and never complete.
// Costs one worker thread per running transfer (threads are made on first use, kept after).
Task<PictureDownload> DownloadPicture(World& world, std::string address);

// Why an address is refused before any transfer ("" when it may be fetched).
std::string CheckAddress(const std::string& address, const DownloadLimits& limits);

// Checks the header of PNG or JPEG bytes and decodes them within `limits` (any other format is
// refused). The same checks a download applies, for pictures read back from a cache file.
PictureDownload DecodePicture(std::span<const uint8_t> bytes, const DownloadLimits& limits);

// The limits new downloads of this world use (tests shorten the time-out).
DownloadLimits& Limits(World& world);

}  // namespace boleia::web
