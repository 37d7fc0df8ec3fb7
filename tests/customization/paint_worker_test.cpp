// Paint pictures are read, decoded and re-encoded on the picture-file worker: a slot's routine
// never finishes in the frame it starts, the main thread keeps its frames while a large picture
// is on its way, damaged cache files still go (and large good ones stay), and a world that goes
// mid-decode stays sound.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "customization/VehiclePaintManager.h"
#include "platform/core/log.h"
#include "platform/render/image.h"
#include "platform/render/texture.h"
#include "platform/web/inflated_jpeg.h"
#include "platform/web/web.h"
#include "support/picture_server.h"
#include "support/test_world.h"

namespace boleia {
namespace {

namespace fs = std::filesystem;

class PaintWorkerTest : public ::testing::Test {
protected:
    std::unique_ptr<test::TestWorld> t = std::make_unique<test::TestWorld>();
    test::PictureServer server;
    std::shared_ptr<Material> body = Material::Create("Standard");
    MeshRenderer* side = nullptr;

    PaintWorkerTest() { body->name = "Carroceria"; }

    // A vehicle with one slot, "Cabine", that loads nothing by itself.
    VehiclePaintManager* Vehicle() {
        World& w = t->world();
        w.BeginBuild();
        GameObject* root = w.CreateObject("Veiculo");
        side = w.CreateObject("PainelCabine", &root->transform())->AddComponent<MeshRenderer>();
        side->sharedMaterials = {body};
        auto* paint = root->AddComponent<VehiclePaintManager>();
        paint->loadOnStart = false;
        paint->slots.push_back({"Cabine", "", body, {side}, nullptr});
        w.EndBuild();
        t->Step();
        return paint;
    }
    fs::path CacheFile() const { return t->dataDir() / "vehicle_skins" / "SKIN_Cabine.png"; }
    void PutCacheFile(const std::vector<uint8_t>& bytes) {
        fs::create_directories(CacheFile().parent_path());
        std::ofstream(CacheFile(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Steps until the slot is painted; returns the frames that took.
    int FramesUntilApplied() {
        const int64_t first = t->world().time().frameCount;
        EXPECT_TRUE(test::StepUntilReal(
            *t, [] { return Log::Contains("[PAINT] Aplicado slot Cabine com sucesso"); }, 60));
        return int(t->world().time().frameCount - first);
    }
    int PaintedWidth(VehiclePaintManager* paint) {
        const auto& m = paint->slots[0].instancedMat;
        if (!m || !m->GetTexture("_BaseMap").texture) return 0;
        return m->GetTexture("_BaseMap").texture->Width();
    }
};

TEST_F(PaintWorkerTest, ACachedPictureIsAppliedFramesAfterItsRoutineStarted) {
    VehiclePaintManager* paint = Vehicle();
    PutCacheFile(test::MakeTestPng(256, 128));
    paint->ApplySkin("Cabine", server.Url("/pic.png"));
    // The routine ran up to its first wait: the file is being read and decoded elsewhere.
    EXPECT_FALSE(Log::Contains("[PAINT] carregado local: Cabine"));
    EXPECT_FALSE(paint->slots[0].instancedMat);
    EXPECT_GE(FramesUntilApplied(), 1);
    EXPECT_TRUE(Log::Contains("[PAINT] carregado local: Cabine"));
    EXPECT_EQ(PaintedWidth(paint), 256);
    EXPECT_EQ(side->sharedMaterials[0], paint->slots[0].instancedMat);
    EXPECT_EQ(paint->downloadsStarted, 0);
    EXPECT_EQ(server.Hits("/pic.png"), 0);
}

TEST_F(PaintWorkerTest, ASmallFileDeclaringALargePictureIsDecodedAndEncodedOffTheMainThread) {
    // 737 bytes that decode to 4096 x 4096; downloaded, re-encoded for the cache, then read
    // back from the cache. Either way the frames go on while the picture is worked on.
    VehiclePaintManager* paint = Vehicle();
    server.Put("grande.jpg", test::InflatedJpeg(4096, 4096));
    paint->ApplySkin("Cabine", server.Url("/p/grande.jpg"));
    EXPECT_GT(FramesUntilApplied(), 1);
    EXPECT_TRUE(Log::Contains("[PAINT] baixado e salvo local: Cabine"));
    EXPECT_EQ(PaintedWidth(paint), 4096);
    ASSERT_TRUE(fs::exists(CacheFile()));
    EXPECT_EQ(fs::file_size(CacheFile()) > 0, true);

    Log::Clear();
    paint->ApplySkin("Cabine", server.Url("/p/grande.jpg"));
    EXPECT_FALSE(Log::Contains("[PAINT] carregado local: Cabine"));
    EXPECT_GE(FramesUntilApplied(), 1);
    EXPECT_TRUE(Log::Contains("[PAINT] carregado local: Cabine"));
    EXPECT_EQ(PaintedWidth(paint), 4096);
    EXPECT_EQ(paint->downloadsStarted, 1);
    EXPECT_EQ(server.Hits("/p/grande.jpg"), 1);
}

TEST_F(PaintWorkerTest, ADamagedCacheFileGoesAndTheAddressIsFetchedAgain) {
    std::vector<uint8_t> cut = test::MakeTestPng(64, 32);
    cut.resize(60);  // a PNG header whose pixels are cut off
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"not a picture", {'l', 'i', 'x', 'o'}, "não é uma imagem PNG nem JPEG"},
        {"cut off", cut, "imagem danificada"},
        {"too large", test::InflatedJpeg(5000, 5000), "imagem de 5000 × 5000 pixels"},
    };
    VehiclePaintManager* paint = Vehicle();
    int downloads = 0;
    for (const Case& c : cases) {
        Log::Clear();
        PutCacheFile(c.bytes);
        paint->ApplySkin("Cabine", server.Url("/pic.png"));
        FramesUntilApplied();
        EXPECT_TRUE(Log::Contains("[PAINT] cache danificado do slot Cabine (" + c.why)) << c.name;
        EXPECT_TRUE(Log::Contains("[PAINT] baixado e salvo local: Cabine")) << c.name;
        EXPECT_EQ(paint->downloadsStarted, ++downloads) << c.name;
        EXPECT_EQ(PaintedWidth(paint), 64) << c.name;
        // The new cache file is the downloaded picture, good for the next time.
        std::ifstream in(CacheFile(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(web::DecodePicture(bytes, web::DownloadLimits{}).ok) << c.name;
    }
}

TEST_F(PaintWorkerTest, ACacheFileLargerThanADownloadMayBeStillComesFromTheCache) {
    // A picture within the pixel limits whose PNG passes the 8 MiB a download may take (noise
    // does not compress): a photo of that size came as a far smaller JPEG.
    render::Image noise;
    noise.width = noise.height = 1700;
    noise.rgba.resize(size_t(1700) * 1700 * 4);
    uint32_t x = 12345;
    for (uint8_t& b : noise.rgba) b = uint8_t((x = x * 1664525u + 1013904223u) >> 24);
    std::vector<uint8_t> png;
    ASSERT_TRUE(render::EncodePNG(noise, &png, nullptr));
    ASSERT_GT(png.size(), web::DownloadLimits{}.maxBodyBytes);
    PutCacheFile(png);
    VehiclePaintManager* paint = Vehicle();
    paint->ApplySkin("Cabine", server.Url("/pic.png"));
    FramesUntilApplied();
    EXPECT_TRUE(Log::Contains("[PAINT] carregado local: Cabine"));
    EXPECT_FALSE(Log::Contains("[PAINT] cache danificado"));
    EXPECT_EQ(PaintedWidth(paint), 1700);
    EXPECT_EQ(paint->downloadsStarted, 0);
}

TEST_F(PaintWorkerTest, TheSlotListMayChangeWhileThePictureIsOnItsWay) {
    VehiclePaintManager* paint = Vehicle();
    PutCacheFile(test::MakeTestPng(32, 32));
    paint->ApplySkin("Cabine", server.Url("/pic.png"));
    // The list grows (its storage moves) while the cache file is decoded.
    for (int i = 0; i < 20; ++i)
        paint->slots.push_back({"Extra" + std::to_string(i), "", body, {}, nullptr});
    FramesUntilApplied();
    EXPECT_EQ(PaintedWidth(paint), 32);

    Log::Clear();
    paint->ApplySkin("Cabine", server.Url("/pic.png"));
    paint->slots.erase(paint->slots.begin());  // the slot itself goes
    ASSERT_TRUE(test::StepUntilReal(
        *t, [] { return Log::Contains("[PAINT] carregado local: Cabine"); }, 60));
    t->Step(3);
    EXPECT_FALSE(Log::Contains("[PAINT] Aplicado slot Cabine com sucesso"));
}

TEST_F(PaintWorkerTest, AWorldThatGoesWhileAPictureIsWorkedOnStaysSound) {
    // Under the address sanitizer: nothing is written into the gone vehicle, world or dispatcher,
    // whether the world goes while the cache file is decoded, while the picture downloads or
    // while it is encoded for the cache.
    const std::vector<uint8_t> big = test::InflatedJpeg(4096, 4096);
    server.Put("grande.jpg", big);
    struct Case {
        bool cached;
        int framesBeforeGoing;
    };
    for (const Case c :
         {Case{true, 0}, Case{true, 2}, Case{false, 0}, Case{false, 10}, Case{false, 40}}) {
        t = std::make_unique<test::TestWorld>();
        VehiclePaintManager* paint = Vehicle();
        if (c.cached) PutCacheFile(big);
        paint->ApplySkin("Cabine", server.Url("/p/grande.jpg"));
        for (int i = 0; i < c.framesBeforeGoing; ++i) {
            t->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Log::Clear();
        t.reset();  // waits for the running decode or encode; the rest is dropped
        EXPECT_FALSE(Log::Contains("[PAINT] Aplicado slot Cabine"))
            << c.cached << " " << c.framesBeforeGoing;
    }
    t = std::make_unique<test::TestWorld>();
}

}  // namespace
}  // namespace boleia
