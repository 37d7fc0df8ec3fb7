// Picture downloads against a local server: pictures arrive decoded on the main thread, and
// every limit (scheme, length, size, pixels, time, redirects, concurrency) fails with its text.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <string>
#include <vector>

#include "platform/web/web.h"
#include "support/child_process.h"
#include "support/picture_server.h"
#include "support/test_world.h"

namespace boleia::web {
namespace {

// Downloads pictures from a local test server and checks the decoded result or the exact error
// text. Get starts one download and steps the world in real time until its task is done, since
// results are delivered by stepping. Limits belong to a world, so a test can tighten them without
// touching the next one. The last test calls the decoder directly, with no world or server.
class PictureDownloadTest : public ::testing::Test {
protected:
    test::TestWorld t;
    test::PictureServer server;

    PictureDownload Get(const std::string& address, double seconds = 20) {
        Task<PictureDownload> task = DownloadPicture(t.world(), address);
        EXPECT_TRUE(test::StepUntilReal(
            t, [&] { return task.IsDone(); }, seconds))
            << address;
        // A download that never finishes has already failed the expectation above; the empty
        // result keeps Result() from being read too early.
        return task.IsDone() ? task.Result() : PictureDownload{};
    }
};

TEST_F(PictureDownloadTest, PngAndJpegArriveDecodedOnTheMainThread) {
    for (const char* path : {"/pic.png", "/pic.jpg"}) {
        PictureDownload d = Get(server.Url(path));
        ASSERT_TRUE(d.ok) << path << ": " << d.error;
        EXPECT_EQ(d.image.width, 64);
        EXPECT_EQ(d.image.height, 32);
        EXPECT_EQ(d.httpStatus, 200);
    }
    // Rows run top to bottom: the test picture's top row is white, the next one red at left.
    PictureDownload d = Get(server.Url("/pic.png"));
    EXPECT_EQ(d.image.rgba[0], 255);
    EXPECT_EQ(d.image.rgba[1], 255);
    // Four bytes a pixel and 64 pixels a row: byte 257 is the green of the second row's first
    // pixel, 0 in red but 255 in white.
    EXPECT_EQ(d.image.rgba[64 * 4 + 1], 0);
}

TEST_F(PictureDownloadTest, EachLimitFailsWithItsOwnText) {
    Limits(t.world()).timeoutSeconds = 1;  // the slow answer takes 3 s
    // A port nobody listens on, for the connection failure after the table.
    const int closed = test::FreeLoopbackPort(SOCK_STREAM);
    struct Case {
        std::string address, error;
    };
    // The overlong address is the 17 characters up to the last slash plus 2032 letters: 2049, one
    // over the limit.
    const std::vector<Case> cases = {
        {"file:///etc/passwd", "endereço não é http:// nem https://"},
        {"ftp://127.0.0.1/pic.png", "endereço não é http:// nem https://"},
        {"javascript:alert(1)", "endereço não é http:// nem https://"},
        {"", "endereço não é http:// nem https://"},
        {"http://127.0.0.1/" + std::string(2032, 'a'),
         "endereço longo demais (2049 bytes; máximo 2048)"},
        {server.Url("/text"), "não é uma imagem PNG nem JPEG"},
        {server.Url("/huge"), "imagem grande demais (mais de 8 MiB)"},
        {server.Url("/huge-chunked"), "imagem grande demais (mais de 8 MiB)"},
        {server.Url("/giant.png"), "imagem de 10000 × 10000 pixels passa do limite de 4096 × 4096"},
        {server.Url("/slow"), "tempo esgotado (1 s)"},
        {server.Url("/to-file"), "redirecionado para um endereço que não é http:// nem https://"},
        {server.Url("/hop/4"), "redirecionamentos demais (máximo 3)"},
        {server.Url("/p/nada.png"), "o servidor respondeu HTTP 404"},
    };
    for (const Case& c : cases) {
        PictureDownload d = Get(c.address);
        EXPECT_FALSE(d.ok) << c.address;
        EXPECT_EQ(d.error, c.error) << c.address;
        EXPECT_FALSE(d.image.Valid());
    }
    PictureDownload unreachable = Get("http://127.0.0.1:" + std::to_string(closed) + "/pic.png");
    // Finding the text at position 0 means the error starts with it; what follows may vary.
    EXPECT_EQ(unreachable.error.rfind("não foi possível conectar", 0), 0u) << unreachable.error;
    // Three redirects are allowed.
    EXPECT_TRUE(Get(server.Url("/hop/3")).ok);
}

TEST_F(PictureDownloadTest, AtMostFourRunAtOnceAndTheRestWaitTheirTurn) {
    std::vector<Task<PictureDownload>> tasks;
    // At 3 s an answer, seven downloads run as four and then three, about 6 s, well inside the 30
    // s allowed.
    for (int i = 0; i < 7; ++i) tasks.push_back(DownloadPicture(t.world(), server.Url("/slow")));
    ASSERT_TRUE(test::StepUntilReal(
        t,
        [&] {
            for (auto& task : tasks)
                if (!task.IsDone()) return false;
            return true;
        },
        30));
    for (auto& task : tasks) EXPECT_TRUE(task.Result().ok) << task.Result().error;
    // Equality checks both sides: the cap is never passed, and the four places really are used
    // together.
    EXPECT_EQ(server.MostAtOnce(), 4);
}

TEST_F(PictureDownloadTest, AWorldThatGoesCancelsItsDownloads) {
    // On the heap so that the test can end the world while it still holds the task.
    auto world = std::make_unique<test::TestWorld>();
    Task<PictureDownload> task = DownloadPicture(world->world(), server.Url("/slow"));
    world->Step(3);
    world.reset();  // joins its workers; nothing is posted into the dead world
    // The task is left unfinished; it does not complete with an error.
    EXPECT_FALSE(task.IsDone());
}

TEST(PictureDecode, RefusesAnythingButPngAndJpegAndChecksTheHeaderFirst) {
    DownloadLimits limits;
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    EXPECT_EQ(DecodePicture(gif, limits).error, "não é uma imagem PNG nem JPEG");
    std::vector<uint8_t> png = test::MakeTestPng(8, 8);
    EXPECT_TRUE(DecodePicture(png, limits).ok);
    // Below the picture's 8 pixels, so a file that decoded a moment ago is now refused for its
    // size.
    limits.maxSide = 4;
    EXPECT_EQ(DecodePicture(png, limits).error, "imagem de 8 × 8 pixels passa do limite de 4 × 4");
    // A PNG's signature and header chunk take 33 bytes, so 40 still hold the dimensions. The side
    // limit is raised again so that the size check passes and the missing pixels are what fails.
    png.resize(40);  // header intact, pixels cut off
    limits.maxSide = 4096;
    EXPECT_EQ(DecodePicture(png, limits).error.rfind("imagem danificada", 0), 0u);
}

}  // namespace
}  // namespace boleia::web
