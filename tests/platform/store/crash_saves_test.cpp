// Store: saves cut short by SIGKILL or a full disk leave one whole save and no temporary files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "crash_save_harness.h"
#include "platform/core/log.h"
#include "platform/store/atomic_file.h"
#include "platform/store/store.h"
#include "temp_dir.h"

namespace boleia {
namespace {

using test_support::Entries;
using test_support::ReadText;
using test_support::TempDir;
using test_support::WriteText;

// Joins what Round recorded, one problem per line. Figures keeps only the first ten, so the text
// stays short however many kills go wrong.
std::string Report(const crash_saves::Figures& f) {
    std::string text;
    for (const std::string& p : f.problems) text += p + "\n";
    return text;
}

TEST(StaleTemporaries, OnlyTheStoresOwnAreRemovedAtTheNextStart) {
    TempDir temp;
    const auto dir = temp.path() / "data";
    std::filesystem::create_directories(dir / "sub");
    // A whole file with k = 7, so the load below shows that the half-written temporaries beside it
    // are not read in its place.
    WriteText(dir / "prefs.json", "{\"version\":1,\"values\":{\"k\":{\"t\":\"int\",\"v\":7}}}");
    WriteText(temp.path() / "outside", "keep");
    // Six letters or digits after "tmp-" make a name the store takes for its own.
    const char* removed[] = {"prefs.json.tmp-a1B2c3", "prefs.json.tmp-ZZZZZZ"};
    const char* kept[] = {
        "prefs.json.tmp-abc12",      // too short for a temporary name
        "prefs.json.tmp-abc1234",    // too long
        "prefs.json.tmp-ab.c12",     // not letters and digits
        "prefs.json.tmp-",           // nothing after the mark
        "settings.json.tmp-abc123",  // another file's temporary
        "xprefs.json.tmp-abc123",    // another name ending the same
        "prefs.json.damaged-20250102_030405",
    };
    for (const char* name : removed) WriteText(dir / name, "{\"version\":1,");
    for (const char* name : kept) WriteText(dir / name, "other");
    WriteText(dir / "sub" / "prefs.json.tmp-abc123", "not in the store's folder");
    // "folder" and "link12" are six characters long too, so these names fit the pattern. Only
    // their type, a directory and a symbolic link, keeps them from being removed.
    std::filesystem::create_directory(dir / "prefs.json.tmp-folder");
    std::filesystem::create_symlink(temp.path() / "outside", dir / "prefs.json.tmp-link12");

    Log::Clear();
    Store store(dir);
    EXPECT_EQ(store.GetInt("k"), 7);
    // The count is exactly 2: nothing from the kept list, nor the folder or the link, is among the
    // removed.
    EXPECT_TRUE(Log::Contains("removed 2 temporary file(s) of an interrupted save"));
    for (const char* name : removed) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const char* name : kept) EXPECT_EQ(ReadText(dir / name), "other") << name;
    EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "prefs.json.tmp-abc123"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "prefs.json.tmp-folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "prefs.json.tmp-link12"));
    EXPECT_EQ(ReadText(temp.path() / "outside"), "keep");

    // Without this the first start's message would still be in the log and the check below would
    // fail.
    Log::Clear();
    Store again(dir);
    EXPECT_FALSE(Log::Contains("temporary file")) << "nothing to report on a clean start";
}

TEST(StaleTemporaries, AMissingFolderIsAFirstStart) {
    TempDir temp;
    Log::Clear();
    Store store(temp.path() / "never-made");
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_FALSE(Log::Contains("Store:"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "never-made"));
}

TEST(CrashSaves, KilledAtRandomMomentsKeepsOneWholeSave) {
    TempDir temp;
    crash_saves::Figures f;
    crash_saves::Runner runner(temp.path() / "data", 2112);
    // Kill delays run from zero to three average saves, so they can fall in any phase of a save.
    // The timing folder is separate from "data" and is gone before the first round.
    const long maxDelay = 3 * crash_saves::MicrosPerSave(temp.path() / "timing");
    while (f.kills < 30) runner.Round(f, maxDelay);
    EXPECT_GT(f.saves, 0) << Report(f);

    EXPECT_EQ(f.damaged, 0) << Report(f);
    EXPECT_EQ(f.leftovers, 0) << Report(f);
    EXPECT_TRUE(f.problems.empty()) << Report(f);
    EXPECT_GT(runner.Seq(), 0);
    EXPECT_EQ(Entries(temp.path() / "data"), std::vector<std::string>{"prefs.json"});
}

TEST(CrashSaves, AFullDiskRefusesEverySaveAndKeepsThePreviousFile) {
    TempDir temp;
    const auto dir = temp.path() / "data";
    crash_saves::Figures f;
    crash_saves::Runner runner(dir, 7);
    // A few rounds until one save is on disk: a slow machine may take the first kill before it.
    while (runner.Seq() == 0 && f.kills < 20) runner.Round(f, 50000);
    // The next round needs a file: with none, FileSize() gives 0, and a limit of 0 means an
    // ordinary round.
    ASSERT_GT(runner.Seq(), 0) << Report(f);
    const int saved = runner.Seq();
    const std::string before = ReadText(dir / "prefs.json");

    // Half the present size, so a save of 4000 bytes would be cut at 2000. The limit is set in the
    // child alone and ends with it.
    runner.Round(f, 20000, rlim_t(runner.FileSize() / 2));
    EXPECT_EQ(f.diskFullRounds, 1);
    EXPECT_GT(f.failedSaves, 0) << "each refused save logs \"Store: could not save\"";
    EXPECT_EQ(f.damaged, 0) << Report(f);
    EXPECT_EQ(f.leftovers, 0) << Report(f);
    EXPECT_TRUE(f.problems.empty()) << Report(f);
    EXPECT_EQ(runner.Seq(), saved);
    EXPECT_EQ(ReadText(dir / "prefs.json"), before);

    runner.Round(f, 20000);  // with room again the saves go on from where they were
    // Equal is allowed, because a round timed from the fork can be killed before it completes a
    // save.
    EXPECT_GE(runner.Seq(), saved);
    EXPECT_EQ(f.damaged, 0) << Report(f);
}

}  // namespace
}  // namespace boleia
