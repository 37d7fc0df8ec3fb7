// PictureServer: a small HTTP server on a free loopback port that serves test pictures and the
// awkward answers a picture download must survive (slow, huge, not a picture, redirects).
// Never the internet.
//
//   /pic.png /pic.jpg   a 64 x 32 picture (left half red, right half blue, top row white)
//   /text               an HTML page
//   /huge               9 MiB of PNG-looking bytes, its length announced
//   /huge-chunked       the same without a length (chunked)
//   /giant.png          a PNG whose header says 10000 x 10000
//   /slow               answers after 3 s
//   /to-file            a redirect to file:///etc/passwd
//   /hop/N              N redirects, then /pic.png
//   /p/NAME             a picture set with Put (404 until then)
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/test_world.h"

namespace boleia::test {

class PictureServer {
public:
    PictureServer();
    ~PictureServer();
    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;

    int port() const;
    std::string Url(const std::string& path) const;  // "http://127.0.0.1:PORT" + path
    void Put(const std::string& name, std::vector<uint8_t> bytes);  // served at /p/NAME
    int Hits(const std::string& path) const;  // requests seen for that exact path
    int MostAtOnce() const;                   // the most requests in flight at one time

private:
    struct State;
    std::unique_ptr<State> s_;
};

// A w x h PNG: left half `left`, right half `right`, top row white (so "up" can be checked).
std::vector<uint8_t> MakeTestPng(int w, int h, uint32_t leftRgba = 0xFF0000FF,
                                 uint32_t rightRgba = 0x0000FFFF);

}  // namespace boleia::test
