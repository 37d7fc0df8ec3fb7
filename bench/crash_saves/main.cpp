// crash_saves: a child process saves money, history, fuel and a running job in a loop; it is
// killed with SIGKILL at random moments (every so often while the disk is full) and after each
// kill the folder is checked: prefs.json is the last completed save or the one before, never
// damaged or empty, and the next start leaves no temporary file behind.
//
// Run as root it also mounts a small tmpfs, fills it up and kills children whose saves meet a
// really full disk (ENOSPC).
//
//   crash_saves [--kills N] [--disk-full N] [--tmpfs N] [--seed S] [--dir FOLDER]
#include <sys/mount.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "crash_save_harness.h"
#include "platform/core/log.h"

using namespace boleia;

namespace {

// Kills on a full tmpfs: a few saves first, then the rest of the file system filled with another
// file, `rounds` kills among refused saves, then room again. False when it cannot mount one.
bool FullTmpfs(int rounds, unsigned seed, crash_saves::Figures& t) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "boleia-crash-tmpfs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return false;
    const std::filesystem::path root = pattern;
    std::error_code ec;
    if (::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=256k") != 0) {
        std::filesystem::remove(root, ec);
        return false;
    }
    {
        crash_saves::Runner runner(root / "data", seed);
        while (runner.Seq() == 0 && t.kills < 20) runner.Round(t, 50000);
        // Fill what is left, in ever smaller pieces down to one byte.
        const int fd = ::open((root / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        std::string chunk(65536, 'f');
        while (fd >= 0 && !chunk.empty()) {
            if (::write(fd, chunk.data(), chunk.size()) < 0) chunk.resize(chunk.size() / 2);
        }
        if (fd >= 0) ::close(fd);
        for (int i = 0; i < rounds; ++i) runner.FullDiskRound(t, 20000);
        std::filesystem::remove(root / "filler", ec);
        const int before = runner.Seq();
        runner.Round(t, 50000);
        std::printf("tmpfs: saves go on once there is room again: %s\n",
                    runner.Seq() >= before ? "yes" : "NO");
        if (runner.Seq() < before) t.Problem("tmpfs: lost saves after the disk had room again");
    }
    ::umount2(root.c_str(), MNT_DETACH);
    std::filesystem::remove_all(root, ec);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int kills = 1000;
    int diskFull = 20;  // of the kills, those under a file-size limit
    int tmpfsRounds = 10;
    unsigned seed = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
    std::filesystem::path dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--kills" && hasValue) {
            kills = std::atoi(argv[++i]);
        } else if (arg == "--disk-full" && hasValue) {
            diskFull = std::atoi(argv[++i]);
        } else if (arg == "--tmpfs" && hasValue) {
            tmpfsRounds = std::atoi(argv[++i]);
        } else if (arg == "--seed" && hasValue) {
            seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--dir" && hasValue) {
            dir = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: crash_saves [--kills N] [--disk-full N] [--tmpfs N] [--seed S] "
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

    // Kills land within the first few saves after a child's first one.
    const long perSave = crash_saves::MicrosPerSave(dir.parent_path() / "timing");
    const long maxDelay = 3 * perSave;
    std::printf("folder: %s (seed %u)\n", dir.c_str(), seed);
    std::printf("one save: %ld us; a kill lands up to %ld us after a child's first save\n", perSave,
                maxDelay);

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
    std::printf("kills timed from the fork: %d; kills before the round's first save: %d\n",
                f.fromStart, f.beforeFirstSave);
    std::printf("saves refused under the full disk, each logged: %d\n", f.failedSaves);
    std::printf("time: %.1f s (%.1f ms per kill)\n", seconds, 1000 * seconds / f.kills);

    crash_saves::Figures t;
    if (tmpfsRounds > 0) {
        if (FullTmpfs(tmpfsRounds, seed + 1, t)) {
            std::printf(
                "full tmpfs: %d kills (%d among refused saves), %d saves refused and "
                "logged, %d mid-write, %d damaged, %d leftovers\n",
                t.kills, t.diskFullRounds, t.failedSaves, t.midWrite, t.damaged, t.leftovers);
        } else {
            std::printf("full tmpfs: skipped (cannot mount a tmpfs here: %s)\n",
                        std::strerror(errno));
        }
    }
    for (const std::string& p : f.problems) std::printf("problem: %s\n", p.c_str());
    for (const std::string& p : t.problems) std::printf("problem (tmpfs): %s\n", p.c_str());
    if (ownDir) {
        std::error_code ec;
        std::filesystem::remove_all(dir.parent_path(), ec);
    }
    const int allKills = f.kills + t.kills;
    const int damaged = f.damaged + t.damaged;
    const int leftovers = f.leftovers + t.leftovers;
    std::printf("crash_saves: %d kills, %d damaged, %d leftovers\n", allKills, damaged, leftovers);
    return damaged == 0 && leftovers == 0 && f.problems.empty() && t.problems.empty() ? 0 : 1;
}
