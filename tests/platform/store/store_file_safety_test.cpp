// Store: atomic saves, failing saves that keep the old file, and damaged files set aside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <ctime>

#include "platform/core/log.h"
#include "platform/format/date_format.h"
#include "platform/store/store.h"
#include "temp_dir.h"

namespace boleia {
namespace {

using test_support::Entries;
using test_support::ReadText;
using test_support::TempDir;
using test_support::WriteText;

// Puts a Store through failing saves and damaged files, and checks that no data is lost. The
// fixture makes the data folder, empties the log and fixes the clock, so the name of a file set
// aside can be worked out with Stamp. Each test then writes or blocks prefs.json, opens or saves a
// Store, and looks at the folder's entries, the file's text or the log. Size limits and folder
// permissions are put back within the test, since later steps need a working disk.
class StoreFileSafety : public ::testing::Test {
protected:
    void SetUp() override {
        // WriteText does not create folders, and several tests write prefs.json before any Store
        // exists.
        std::filesystem::create_directories(dir);
        Log::Clear();
        // The callback holds this fixture's address, so TearDown must remove it before the fixture
        // goes away.
        SetClockForTests([this] { return clock; });
    }
    void TearDown() override { SetClockForTests({}); }

    std::string Stamp() const {
        // Uses local time, so the stamp depends on the machine's time zone and has to be computed,
        // not written out as a constant.
        std::tm local{};
        localtime_r(&clock, &local);
        return FormatDate(local, "yyyyMMdd_HHmmss");
    }

    TempDir temp;
    // Built from temp, so temp must stay declared above it: members are initialised in the order
    // of declaration.
    std::filesystem::path dir = temp.path() / "data";
    std::time_t clock = 1735787045;
};

TEST_F(StoreFileSafety, SaveLeavesNoTemporaryFile) {
    Store store(dir);
    store.SetString("k", "v");
    ASSERT_TRUE(store.Save());
    // The first save creates prefs.json and the second replaces an existing one; a leftover from
    // either would show in the listing.
    store.SetString("k", "w");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"prefs.json"});
}

// Lowers the file-size limit so that writing the new file fails midway, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Once ignored,
        // the write returns an error instead, so this has to come before the limit is lowered.
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        // Only the soft limit changes. The hard one stays, so the destructor can raise the soft
        // limit again without privileges.
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        // The reverse of the constructor's order: the limit goes up first, so the default signal
        // action is never back while the limit is still low.
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t oldHandler_{};
};

TEST_F(StoreFileSafety, FailedWriteKeepsTheOriginalFile) {
    Store store(dir);
    store.SetString("dinheiro_saldo", "small");
    ASSERT_TRUE(store.Save());
    const std::string original = ReadText(dir / "prefs.json");

    // 200000 characters against a limit of 4096 bytes: the write is sure to fail partway.
    store.SetString("big", std::string(200000, 'x'));
    bool saved = true;
    {
        // The limit holds for the whole process, so its scope covers the save alone.
        FileSizeLimit limit(4096);
        saved = store.Save();
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(Log::Contains("Store: could not save"));
    EXPECT_EQ(ReadText(dir / "prefs.json"), original);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"prefs.json"});
    EXPECT_EQ(Store(dir).GetString("dinheiro_saldo"), "small");
    // The failed save did not cost the store its values in memory, and the same object can try
    // again.
    EXPECT_TRUE(store.Save()) << "a later save succeeds once writing works again";
}

TEST_F(StoreFileSafety, ReadOnlyFolderKeepsTheOriginalFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    Store store(dir);
    store.SetInt("k", 1);
    ASSERT_TRUE(store.Save());
    const std::string original = ReadText(dir / "prefs.json");
    // Without write permission no entry can be added or renamed in the folder. prefs.json itself
    // stays writable, so a save that overwrote it in place would succeed and fail this test.
    std::filesystem::permissions(
        dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    store.SetInt("k", 2);
    EXPECT_FALSE(store.Save());
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadText(dir / "prefs.json"), original);
    EXPECT_EQ(Entries(dir), std::vector<std::string>{"prefs.json"});
}

TEST_F(StoreFileSafety, FolderThatCannotBeMadeFailsTheSave) {
    // A plain file stands where a parent folder is needed. This fails for root as well, so no skip
    // is needed.
    WriteText(temp.path() / "plainfile", "x");
    Store store(temp.path() / "plainfile" / "data");
    store.SetInt("k", 1);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(Log::Contains("creating the folder"));
}

struct DamagedCase {
    const char* name;
    const char* contents;
    const char* reason;  // part of the warning
};

class DamagedFile : public StoreFileSafety, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, IsSetAsideAndTheStoreStartsEmpty) {
    const DamagedCase& c = GetParam();
    WriteText(dir / "prefs.json", c.contents);

    // Opening is enough: the constructor reads the file, finds the damage and renames it, before
    // any save.
    Store store(dir);
    EXPECT_EQ(store.Count(), 0u);
    const std::string aside = "prefs.json.damaged-" + Stamp();
    EXPECT_EQ(Entries(dir), std::vector<std::string>{aside});
    EXPECT_EQ(ReadText(dir / aside), c.contents) << "set aside unchanged";
    EXPECT_TRUE(Log::Contains("is damaged")) << c.name;
    EXPECT_TRUE(Log::Contains(c.reason)) << c.name;
    EXPECT_TRUE(Log::Contains(aside));

    store.SetInt("k", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{"prefs.json", aside}));
    EXPECT_EQ(Store(dir).GetInt("k"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    All, DamagedFile,
    ::testing::Values(
        DamagedCase{"BadJson", "{\"version\":1,\"values\":{", "not valid JSON at line 1"},
        DamagedCase{"Empty", "", "not valid JSON"},
        DamagedCase{"Truncated",
                    "{\"version\":1,\n\"values\":{\"k\":{\"t\":\"int\",\"v\":", "line 2"},
        DamagedCase{"Array", "[1,2,3]", "not an object"},
        DamagedCase{"NoValues", "{\"version\":1}", "not an object with"},
        DamagedCase{"NewerVersion", "{\"version\":2,\"values\":{}}", "version is not 1"},
        DamagedCase{"ValuesNotObject", "{\"version\":1,\"values\":[]}", "\"values\" is not"},
        DamagedCase{"BareValue", "{\"version\":1,\"values\":{\"k\":3}}", "not {\"t\""},
        DamagedCase{"UnknownType", "{\"version\":1,\"values\":{\"k\":{\"t\":\"long\",\"v\":3}}}",
                    "unknown type \"long\""},
        DamagedCase{"FractionalInt", "{\"version\":1,\"values\":{\"k\":{\"t\":\"int\",\"v\":1.5}}}",
                    "int value"},
        DamagedCase{"IntOutOfRange",
                    "{\"version\":1,\"values\":{\"k\":{\"t\":\"int\",\"v\":3000000000}}}",
                    "int value"},
        DamagedCase{"FloatOutOfRange",
                    "{\"version\":1,\"values\":{\"k\":{\"t\":\"float\",\"v\":1e300}}}",
                    "float value"},
        DamagedCase{"StringNotString",
                    "{\"version\":1,\"values\":{\"k\":{\"t\":\"string\",\"v\":5}}}",
                    "string value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFileSafety, DamagedFilesOfTheSameSecondAreAllKept) {
    WriteText(dir / "prefs.json", "first");
    { Store store(dir); }
    WriteText(dir / "prefs.json", "second");
    { Store store(dir); }
    const std::string aside = "prefs.json.damaged-" + Stamp();
    // The clock stands still, so both files get the same stamp. The second takes the suffix "-2"
    // instead of replacing the first.
    EXPECT_EQ(Entries(dir), (std::vector<std::string>{aside, aside + "-2"}));
    EXPECT_EQ(ReadText(dir / aside), "first");
    EXPECT_EQ(ReadText(dir / (aside + "-2")), "second");
}

TEST_F(StoreFileSafety, UnreadableFileIsSetAsideToo) {
    std::filesystem::create_directories(dir / "prefs.json");  // a folder where the file goes
    Store store(dir);
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_TRUE(Log::Contains("cannot be read"));
    // Still a folder under the new name, so it was moved as it was.
    EXPECT_TRUE(std::filesystem::is_directory(dir / ("prefs.json.damaged-" + Stamp())));
}

TEST_F(StoreFileSafety, DamagedFileThatCannotBeMovedIsNotOverwritten) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    WriteText(dir / "prefs.json", "garbage");
    // The file can still be read and found damaged, but the folder refuses the rename.
    std::filesystem::permissions(
        dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    Store store(dir);
    // Restored before the save, so the refusal below is the store's own guard and not the folder's
    // permissions.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    EXPECT_TRUE(Log::Contains("could not be set aside"));
    store.SetInt("k", 1);
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(ReadText(dir / "prefs.json"), "garbage");
    // The same store then saves without being reopened, so the guard does not outlast the damaged
    // file.
    std::filesystem::rename(dir / "prefs.json", temp.path() / "moved");
    EXPECT_TRUE(store.Save()) << "saves again once the damaged file is out of the way";
}

}  // namespace
}  // namespace boleia
