// crash_saves: a child process saves money, history, fuel and a running job in a loop; it is
// killed with SIGKILL at random moments (every so often while the disk is full) and after each
// kill the folder is checked: prefs.json is the last completed save or the one before, never
// damaged or empty, and the next start leaves no temporary file behind.
//
//   crash_saves [--kills N] [--disk-full N] [--seed S] [--dir FOLDER]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "crash_save_harness.h"
#include "platform/core/log.h"

using namespace boleia;

int main(int argc, char** argv) {
    int kills = 1000;
    int diskFull = 20;  // of the kills, those under a full disk
    unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::filesystem::path dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--kills" && hasValue) {
            kills = std::atoi(argv[++i]);
        } else if (arg == "--disk-full" && hasValue) {
            diskFull = std::atoi(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--dir" && hasValue) {
            dir = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: crash_saves [--kills N] [--disk-full N] [--seed S] "
                         "[--dir FOLDER]\n");
            return 2;
        }
    }
    if (kills < 2 || diskFull < 0 || diskFull >= kills) {
        std::fprintf(stderr, "crash_saves: need --kills >= 2 and 0 <= --disk-full < --kills\n");
        return 2;
    }
    bool ownDir = false;
    if (dir.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "boleia-crash-saves-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = pattern;
        ownDir = true;
    }
    dir /= "data";
    Log::SetPrintLevel(LogLevel::Warning);  // the next start reports each removed temporary

    crash_saves::Figures f;
    crash_saves::Runner runner(dir, seed);
    const auto start = std::chrono::steady_clock::now();

    // A first long round gives the time of one save; kills then land within a few saves.
    runner.Round(f, 300000);
    const long perSave = f.saves > 0 ? long(300000 / f.saves) : 1000;
    const long maxDelay = 3 * perSave + 1000;
    std::printf("folder: %s (seed %u)\n", dir.c_str(), seed);
    std::printf("one save: %ld us; kills land up to %ld us after the start\n", perSave, maxDelay);

    const int every = diskFull > 0 ? (kills - 1) / diskFull : 0;
    int diskFullDone = 0;
    while (f.kills < kills) {
        if (diskFullDone < diskFull && every > 0 && f.kills % every == 0) {
            const uintmax_t size = runner.FileSize();
            if (size > 16) {
                runner.Round(f, maxDelay, rlim_t(size / 2));
                ++diskFullDone;
                continue;
            }
        }
        runner.Round(f, maxDelay);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("kills: %d (%d under a full disk)\n", f.kills, f.diskFullRounds);
    std::printf("saves completed: %lld (last save number %d)\n", f.saves, runner.Seq());
    std::printf("kills mid-write (a temporary file on disk): %d\n", f.midWrite);
    std::printf("kills after the rename, before the save was reported: %d\n", f.renameLanded);
    std::printf("kills before the round's first save: %d\n", f.beforeFirstSave);
    std::printf("saves refused under the full disk, each logged: %d\n", f.failedSaves);
    std::printf("time: %.1f s (%.1f ms per kill)\n", seconds, 1000 * seconds / f.kills);
    for (const std::string& p : f.problems) std::printf("problem: %s\n", p.c_str());
    if (ownDir) {
        std::error_code ec;
        std::filesystem::remove_all(dir.parent_path(), ec);
    }
    std::printf("crash_saves: %d kills, %d damaged, %d leftovers\n", f.kills, f.damaged,
                f.leftovers);
    return f.damaged == 0 && f.leftovers == 0 && f.problems.empty() ? 0 : 1;
}
