// paint_apply: how long the main thread's frames get while a paint picture that decodes to
// 4096 x 4096 (a 737-byte JPEG) is downloaded from a loopback server, re-encoded for the cache and
// later read back from the cache. "In one frame" is the cost of those steps when run on the main
// thread (the download's decode is on a download worker either way); "longest frame" is the
// longest frame of the real routine, whose steps run on the picture-file worker. Wall time.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "../loopback_port.h"
#include "customization/VehiclePaintManager.h"
#include "platform/core/log.h"
#include "platform/store/data_folder.h"
#include "platform/store/store.h"
#include "platform/web/web.h"

using namespace boleia;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<uint8_t> InflatedJpeg(int side) {
    std::ifstream in(fs::path(BOLEIA_SOURCE_DIR) / "tests/fuzz_corpus/picture/seed_color.jpg",
                     std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = bytes[i + 7] = uint8_t(side >> 8);
            bytes[i + 6] = bytes[i + 8] = uint8_t(side & 0xFF);
            break;
        }
    return bytes;
}

struct Frames {
    double longestMs = 0;
    int count = 0;
};

// Steps the world as fast as it goes until `logText` appears.
Frames StepUntilLogged(World& world, const std::string& logText) {
    Frames f;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!Log::Contains(logText) && Clock::now() < deadline) {
        const auto start = Clock::now();
        world.Frame(1.f / 60.f);
        f.longestMs = std::max(f.longestMs, MsSince(start));
        ++f.count;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return f;
}

}  // namespace

int main() {
    const std::vector<uint8_t> jpeg = InflatedJpeg(4096);
    httplib::Server server;
    server.Get("/grande.jpg", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
    });
    const int port = bench::FreePort();
    std::thread serving([&] { server.listen("127.0.0.1", port); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/grande.jpg";

    const fs::path dir = fs::temp_directory_path() / ("boleia-paint-bench-" + std::to_string(port));
    fs::create_directories(dir);
    {
        Store store(dir);
        DataFolder folder(dir);
        World world;
        world.store = &store;
        world.dataFolder = &folder;
        world.MakeCurrent();
        world.BeginBuild();
        GameObject* root = world.CreateObject("Veiculo");
        auto body = Material::Create("Standard");
        body->name = "Carroceria";
        auto* renderer =
            world.CreateObject("Painel", &root->transform())->AddComponent<MeshRenderer>();
        renderer->sharedMaterials = {body};
        auto* paint = root->AddComponent<VehiclePaintManager>();
        paint->loadOnStart = false;
        paint->slots.push_back({"Cabine", "", body, {renderer}, nullptr});
        world.EndBuild();
        world.Frame(1.f / 60.f);

        const std::string applied = "[PAINT] Aplicado slot Cabine com sucesso";
        Log::Clear();
        paint->ApplySkin("Cabine", url);
        const Frames download = StepUntilLogged(world, applied);
        Log::Clear();
        paint->ApplySkin("Cabine", url);
        const Frames cached = StepUntilLogged(world, applied);

        // The same steps in one go on this thread.
        web::PictureDownload got = web::DecodePicture(jpeg, web::DownloadLimits{});
        auto start = Clock::now();
        std::vector<uint8_t> png;
        render::EncodePNG(got.image, &png, nullptr);
        folder.WriteFile("vehicle_skins/bench.png", png);
        const double encodeMs = MsSince(start);
        start = Clock::now();
        auto bytes = folder.ReadFile("vehicle_skins/bench.png");
        web::DownloadLimits limits;
        limits.maxBodyBytes = 80u << 20;
        web::PictureDownload back = web::DecodePicture(*bytes, limits);
        const double decodeMs = MsSince(start);

        std::printf("picture: %zu-byte JPEG, %d x %d pixels; cache PNG %zu bytes\n", jpeg.size(),
                    got.image.width, got.image.height, png.size());
        std::printf("download + encode: in one frame %.1f ms; longest frame %.1f ms (%d frames)\n",
                    encodeMs, download.longestMs, download.count);
        std::printf(
            "cache read + decode: in one frame %.1f ms; longest frame %.1f ms (%d frames)\n",
            decodeMs, cached.longestMs, cached.count);
        std::printf(
            "main thread, longest frame while a 4096 x 4096 paint is applied: %.1f ms "
            "(was %.1f ms)\n",
            std::max(download.longestMs, cached.longestMs), std::max(encodeMs, decodeMs));
        (void)back;
    }
    server.stop();
    serving.join();
    fs::remove_all(dir);
    return 0;
}
