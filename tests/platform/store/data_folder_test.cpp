// Data folder: where it is, file operations inside it, and paths that try to leave it.
#include "platform/store/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/core/log.h"
#include "temp_dir.h"

namespace boleia {
namespace {

using test_support::Entries;
using test_support::TempDir;

// Each test gets a new fixture, and so an empty folder. The order of the members matters: folder
// is built from temp's path, so temp must be declared first.
class DataFolderTest : public ::testing::Test {
protected:
    TempDir temp;
    DataFolder folder{temp.path() / "root"};
};

TEST_F(DataFolderTest, WriteReadDeleteRoundTrip) {
    // The zero, the 0xFF and the line feed would show a write or read that treats the bytes as
    // text or stops at a zero.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0, 0, 0xFF, '\n'};
    // Nobody has made vehicle_skins yet: WriteFile has to make the parent folder itself. The space
    // and the accented letters must survive in the name.
    ASSERT_TRUE(folder.WriteFile("vehicle_skins/SKIN_meu caminhão.png", png));
    EXPECT_TRUE(folder.Exists("vehicle_skins"));
    EXPECT_TRUE(folder.Exists("vehicle_skins/SKIN_meu caminhão.png"));
    EXPECT_EQ(folder.ReadFile("vehicle_skins/SKIN_meu caminhão.png"), png);

    // Two bytes over eight: if the old file were overwritten in place without being cut, six old
    // bytes would remain at the end.
    const std::vector<std::uint8_t> smaller = {1, 2};
    ASSERT_TRUE(folder.WriteFile("vehicle_skins/SKIN_meu caminhão.png", smaller));
    EXPECT_EQ(folder.ReadFile("vehicle_skins/SKIN_meu caminhão.png"), smaller);
    EXPECT_EQ(Entries(folder.Root() / "vehicle_skins"),
              std::vector<std::string>{"SKIN_meu caminhão.png"})
        << "no temporary file left";

    EXPECT_TRUE(folder.DeleteFile("vehicle_skins/SKIN_meu caminhão.png"));
    EXPECT_FALSE(folder.Exists("vehicle_skins/SKIN_meu caminhão.png"));
    // Deleting what is already gone reports false, so the result tells whether a file was removed.
    EXPECT_FALSE(folder.DeleteFile("vehicle_skins/SKIN_meu caminhão.png"));
}

TEST_F(DataFolderTest, MissingFileReadsAsNothingWithoutNoise) {
    Log::Clear();
    EXPECT_EQ(folder.ReadFile("none.png"), std::nullopt);
    EXPECT_EQ(Log::Count(), 0u);
}

TEST_F(DataFolderTest, EmptyFileIsNotMissing) {
    ASSERT_TRUE(folder.WriteFile("empty.bin", {}));
    // An empty file gives an optional holding an empty vector, while a missing one gives nullopt.
    // Callers must test the optional, not the size.
    const auto bytes = folder.ReadFile("empty.bin");
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->empty());
}

TEST_F(DataFolderTest, Folders) {
    EXPECT_TRUE(folder.CreateFolder("a/b/c"));
    EXPECT_TRUE(folder.CreateFolder("a/b/c")) << "already there is fine";
    EXPECT_TRUE(folder.Exists("a/b"));
    ASSERT_TRUE(folder.WriteFile("a/file", std::vector<std::uint8_t>{1}));
    // Cleared so that the message can only come from the two refusals that follow.
    Log::Clear();
    EXPECT_FALSE(folder.CreateFolder("a/file"));
    EXPECT_FALSE(folder.DeleteFile("a/b"));
    EXPECT_TRUE(Log::Contains("is a folder"));
    EXPECT_TRUE(folder.Exists("a/b"));
    EXPECT_TRUE(folder.Exists("a/./b")) << "'.' parts are harmless";
}

class DataFolderEscapes : public ::testing::TestWithParam<std::string> {};

TEST_P(DataFolderEscapes, AreRefusedAndLogged) {
    TempDir temp;
    // The root sits one level down in temp, so a write to "../outside" would land in temp and show
    // in the listing at the end. The root itself is not made either when every call is refused.
    DataFolder folder(temp.path() / "root");
    const std::string& name = GetParam();
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    Log::Clear();
    EXPECT_FALSE(folder.WriteFile(name, bytes));
    // Checked straight after the write, before the other calls can add to the log.
    EXPECT_TRUE(Log::Contains("refused the path"));
    EXPECT_EQ(folder.ReadFile(name), std::nullopt);
    EXPECT_FALSE(folder.DeleteFile(name));
    EXPECT_FALSE(folder.CreateFolder(name));
    EXPECT_FALSE(folder.Exists(name));
    EXPECT_FALSE(folder.Resolve(name).has_value());
    EXPECT_EQ(Entries(temp.path()), std::vector<std::string>{}) << "nothing written anywhere";
}

// "a/../../outside" goes down one and up two, ending beside the root. "a/..", "." and the empty
// name stay at the root itself and are refused as well. The last name needs its length of 3, or
// the string would end at the zero and become a plain "a".
INSTANTIATE_TEST_SUITE_P(All, DataFolderEscapes,
                         ::testing::Values("", "/etc/passwd", "../outside", "a/../../outside",
                                           "a/..", "..", ".", "./", "skins/../../../x.png",
                                           std::string("a\0b", 3)));

TEST(DataFolderResolve, InsideTheRoot) {
    DataFolder folder("/data/boleia");
    EXPECT_EQ(folder.Resolve("vehicle_skins/SKIN_1.png"),
              std::filesystem::path("/data/boleia/vehicle_skins/SKIN_1.png"));
    // Paths compare part by part, so the leading "." must be gone from the result for this to
    // match.
    EXPECT_EQ(folder.Resolve("./Screenshot_20250101_120000.png"),
              std::filesystem::path("/data/boleia/Screenshot_20250101_120000.png"));
}

// Sets XDG_DATA_HOME and HOME for one test and puts them back.
class DataDirEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(v);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // nullopt keeps an unset variable apart from one set to an empty string.
            saved_.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                // A variable that was unset is removed again, not left empty.
                unsetenv(name.c_str());
            }
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The steps share one environment and build on each other, so their order counts. A given folder
// is used as it is, while the XDG and HOME results get the program's own subfolder.
TEST_F(DataDirEnvironment, CommandLineThenXdgThenHome) {
    setenv("XDG_DATA_HOME", "/xdg", 1);
    setenv("HOME", "/home/motorista", 1);
    EXPECT_EQ(ResolveDataDir("/tmp/mine"), std::filesystem::path("/tmp/mine"));
    EXPECT_EQ(ResolveDataDir(""), std::filesystem::path("/xdg/boleia"));
    // Empty and relative values of XDG_DATA_HOME are both passed over, and HOME decides as if it
    // were unset.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(ResolveDataDir(""), std::filesystem::path("/home/motorista/.local/share/boleia"));
    setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(ResolveDataDir(""), std::filesystem::path("/home/motorista/.local/share/boleia"));
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    // With neither variable the result is relative, so it depends on the folder the program is
    // started in.
    EXPECT_EQ(ResolveDataDir(""), std::filesystem::path("boleia-data"));
}

}  // namespace
}  // namespace boleia

namespace boleia {
namespace {

// Whether progress can be kept: a folder (made when missing) that takes files; a file, or a
// path below one, is refused with the reason. (Unwritable folders cannot be tested as root.)
TEST(DataDirUsable, FoldersAreMadeAndFilesAreRefused) {
    test_support::TempDir temp;
    test_support::WriteText(temp.path() / "plain", "x");
    struct Case {
        std::filesystem::path dir;
        const char* problem;  // "" when usable
    } cases[] = {
        {temp.path(), ""},
        {temp.path() / "new" / "nested", ""},
        {temp.path() / "plain", "is a file, not a folder"},
        {temp.path() / "plain" / "below", "which is a file"},
    };
    // The order of the cases matters: temp.path() must come before "new/nested", whose check adds
    // "new" to it and would raise the count from 1 to 2.
    for (const Case& c : cases) {
        std::string problem;
        const bool usable = CheckDataDirUsable(c.dir, &problem);
        EXPECT_EQ(usable, *c.problem == '\0') << c.dir << ": " << problem;
        if (*c.problem) {
            // Only part of the message is compared, so the wording around it can change.
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(c.dir)) << c.dir;
            // Counts what is in the folder after the check: "plain" alone in temp, nothing in the
            // new nested folder. A trial file left behind would make it one more.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.dir),
                                    std::filesystem::directory_iterator()),
                      c.dir == temp.path() ? 1 : 0)
                << "the check leaves no file behind";
        }
    }
}

}  // namespace
}  // namespace boleia
