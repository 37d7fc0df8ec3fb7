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
// log lines), e.g. "tempo esgotado (15 s)". Downloads write nothing anywhere: caching is the
// caller's business, and the picture files of a cache are read and written here too, off the
// main thread (LoadPictureFile, SavePictureFile), since decoding or encoding a 4096 x 4096
// picture takes far longer than a frame.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "platform/core/task.h"
#include "platform/render/image.h"
#include "platform/store/data_folder.h"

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

// [SECTION] Picture files
//
// One worker thread per world, apart from the download workers (a cached picture never waits
// behind a slow transfer, nor counts against the download queue), takes these in the order they
// were asked for, so two writes of the same file never overlap. Like downloads, each task
// completes on the main thread of `world`; work still waiting when the world goes is dropped,
// and the world waits for the one running (a 4096 x 4096 decode: a few tenths of a second).

// A picture file read back from `folder`.
struct PictureFile {
    bool found = false;       // the file was there and could be read
    PictureDownload picture;  // when found: the decoded picture, or why its bytes are not one
};

// Reads `relative` from `folder` and decodes it as DecodePicture does, within `limits`.
Task<PictureFile> LoadPictureFile(World& world, DataFolder folder, std::string relative,
                                  DownloadLimits limits);

// The outcome of writing a picture file; the picture comes back for the caller to keep.
struct SavedPicture {
    bool ok = false;
    std::string error;    // the encoder's reason when it failed; empty when the write failed
                          // (the data folder logs why)
    render::Image image;  // the picture that was given, unchanged
};

// Encodes `image` as PNG and writes it to `relative` in `folder` (atomically, folders made).
Task<SavedPicture> SavePictureFile(World& world, DataFolder folder, std::string relative,
                                   render::Image image);

}  // namespace boleia::web
