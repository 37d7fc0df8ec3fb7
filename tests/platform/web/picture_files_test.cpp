// Picture files of a cache: read, decoded, encoded and written on the world's file worker, never
// on the main thread, with results handed back on the main thread; a world that goes drops or
// waits for that work and is never written into afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/web/inflated_jpeg.h"
#include "platform/web/web.h"
#include "support/picture_server.h"
#include "support/test_world.h"

namespace boleia::web {
namespace {

namespace fs = std::filesystem;

// Waits in real time, without stepping the world, until its dispatcher holds posted work: proof
// that another thread finished something while the main thread stood still.
bool PostedWithoutAFrame(test::TestWorld& t, double seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (t.world().dispatcher().Pending() > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

template <class T>
T Finish(test::TestWorld& t, Task<T>& task) {
    EXPECT_TRUE(test::StepUntilReal(
        t, [&] { return task.IsDone(); }, 60));
    return task.IsDone() ? task.Result() : T{};
}

TEST(PictureFiles, LoadAndSaveRunOnTheFileWorkerAndCompleteOnTheMainThread) {
    test::TestWorld t;
    DataFolder folder(t.dataDir());
    render::Image image;
    ASSERT_TRUE(render::DecodeImage(test::MakeTestPng(64, 32), &image, nullptr));

    Task<SavedPicture> save = SavePictureFile(t.world(), folder, "cache/a.png", image);
    EXPECT_FALSE(save.IsDone());  // nothing is encoded inside the call
    ASSERT_TRUE(PostedWithoutAFrame(t));
    EXPECT_TRUE(fs::exists(t.dataDir() / "cache" / "a.png"));  // written by the worker
    EXPECT_FALSE(save.IsDone());                               // completes only in a frame
    SavedPicture saved = Finish(t, save);
    EXPECT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.image.width, 64);  // the picture comes back to its owner
    EXPECT_EQ(saved.image.rgba, image.rgba);

    Task<PictureFile> load = LoadPictureFile(t.world(), folder, "cache/a.png", DownloadLimits{});
    EXPECT_FALSE(load.IsDone());
    ASSERT_TRUE(PostedWithoutAFrame(t));
    PictureFile read = Finish(t, load);
    EXPECT_TRUE(read.found);
    ASSERT_TRUE(read.picture.ok) << read.picture.error;
    EXPECT_EQ(read.picture.image.rgba, image.rgba);
}

TEST(PictureFiles, MissingDamagedAndOversizedFilesSayWhich) {
    test::TestWorld t;
    DataFolder folder(t.dataDir());
    fs::create_directories(t.dataDir() / "c");
    { std::ofstream(t.dataDir() / "c" / "lixo.png") << "lixo"; }
    std::vector<uint8_t> cut = test::MakeTestPng(64, 32);
    cut.resize(60);  // header intact, pixels cut off
    ASSERT_TRUE(folder.WriteFile("c/cortada.png", cut));
    ASSERT_TRUE(folder.WriteFile("c/grande.jpg", test::InflatedJpeg(5000, 16)));
    struct Case {
        std::string file;
        bool found;
        std::string error;  // how the error begins
    };
    const std::vector<Case> cases = {
        {"c/nenhuma.png", false, ""},
        {"c/lixo.png", true, "não é uma imagem PNG nem JPEG"},
        {"c/cortada.png", true, "imagem danificada"},
        {"c/grande.jpg", true, "imagem de 5000 × 16 pixels passa do limite"},
        {"../fora.png", false, ""},  // outside the folder: refused, nothing read
    };
    for (const Case& c : cases) {
        Task<PictureFile> load = LoadPictureFile(t.world(), folder, c.file, DownloadLimits{});
        PictureFile read = Finish(t, load);
        EXPECT_EQ(read.found, c.found) << c.file;
        EXPECT_FALSE(read.picture.ok) << c.file;
        EXPECT_EQ(read.picture.error.rfind(c.error, 0), 0u) << c.file << ": " << read.picture.error;
    }
    Task<SavedPicture> bad = SavePictureFile(t.world(), folder, "c/vazia.png", render::Image{});
    EXPECT_FALSE(Finish(t, bad).ok);
    EXPECT_FALSE(fs::exists(t.dataDir() / "c" / "vazia.png"));
}

TEST(PictureFiles, AWorldThatGoesWaitsForTheRunningDecodeAndDropsTheRest) {
    // A 737-byte file that decodes to 4096 x 4096: the worker is busy for a while.
    auto t = std::make_unique<test::TestWorld>();
    DataFolder folder(t->dataDir());
    ASSERT_TRUE(folder.WriteFile("big.jpg", test::InflatedJpeg(4096, 4096)));
    render::Image image;
    ASSERT_TRUE(render::DecodeImage(test::MakeTestPng(256, 256), &image, nullptr));
    std::vector<Task<PictureFile>> loads;
    for (int i = 0; i < 3; ++i)
        loads.push_back(LoadPictureFile(t->world(), folder, "big.jpg", DownloadLimits{}));
    Task<SavedPicture> save = SavePictureFile(t->world(), folder, "late.png", image);
    t->Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the first decode is running
    t.reset();  // joins the worker; nothing is posted into the dead world
    for (auto& load : loads) EXPECT_FALSE(load.IsDone());
    EXPECT_FALSE(save.IsDone());
}

}  // namespace
}  // namespace boleia::web
