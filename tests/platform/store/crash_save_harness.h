// Kills a process saving the game's progress in a loop and checks what it leaves on disk.
//
// A child process (fork, no exec) opens the store in a folder and saves without pause: the
// balance and the money history under DinheiroManager's keys, a truck's fuel, a running job
// under "FRETE_SAVE" and the save's own number, every value derived from that number. After
// each completed save it writes "S <n>" to a pipe. The parent kills it with SIGKILL at a random
// moment, then checks the folder: prefs.json is whole JSON, the next start (a new Store on the
// folder) finds one complete save — the last one the child reported, or the one it was saving
// when its rename landed just before the kill — and no temporary file is left after that start.
// In a disk-full round the child writes under an RLIMIT_FSIZE smaller than the file (SIGXFSZ
// ignored, so writes fail with EFBIG): each save must fail with a log line ("F <n>") and the
// file must stay byte for byte the previous one.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "economy/DinheiroManager.h"
#include "jobs/FreteSaveData.h"
#include "jobs/SistemaFrete.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "replication/OnSpawnTruck.h"

namespace boleia::crash_saves {

inline constexpr const char* kSeqKey = "crash_saves_seq";
inline constexpr const char* kTruckId = "truck_basico";
inline constexpr int kHistory = 20;

inline std::string HistoryKey(int i, const char* suffix) {
    return std::string(DinheiroManager::CHAVE_HISTORICO) + std::to_string(i) + suffix;
}

inline FreteSaveData JobOf(int n) {
    FreteSaveData job;
    job.emFrete = true;
    job.origemIndex = n % 7;
    job.destinoIndex = (n + 3) % 7;
    job.cargaIndex = n % 5;
    job.posTruck = Vector3(float(n % 1000), 0.5f, -float(n % 333));
    job.rotTruck = Quaternion(0, 0, 0, 1);
    job.recompensa = 1000 + n;
    job.truckId = kTruckId;
    job.nomeCargaInterna = "Soja em grão";
    return job;
}

// Puts save number n in the store, the way the game's writers lay it out.
inline void WriteState(Store& store, int n) {
    store.SetInt(kSeqKey, n);
    store.SetFloat(DinheiroManager::CHAVE_SALDO, 20000.0f + float(n));
    const int count = std::min(n, kHistory);
    store.SetInt("dinheiro_historico_count", count);
    for (int i = 0; i < count; ++i) {
        store.SetString(HistoryKey(i, "_desc"), "Entrega de frete nº " + std::to_string(n - i));
        store.SetFloat(HistoryKey(i, "_valor"), float(100 + (n - i) % 900));
        store.SetInt(HistoryKey(i, "_tipo"), (n - i) % 2);
        store.SetString(HistoryKey(i, "_data"), "25/12/2026 18:" + std::to_string(10 + i));
    }
    store.SetFloat(OnSpawnTruck::FuelKey(kTruckId), float(n % 600) + 0.5f);
    store.SetString(SistemaFrete::CHAVE_SAVE, JobOf(n).ToJson());
}

// The number of the one whole save the store holds, 0 for an empty store, or -1 with the reason
// when its values are not all of one save.
inline int ReadState(const Store& store, std::string& why) {
    if (store.Count() == 0) return 0;
    const int n = store.GetInt(kSeqKey, -1);
    if (n < 1) {
        why = "no save number";
        return -1;
    }
    auto wrong = [&](const std::string& what) {
        why = what + " does not belong to save " + std::to_string(n);
        return -1;
    };
    if (store.GetFloat(DinheiroManager::CHAVE_SALDO) != 20000.0f + float(n)) return wrong("saldo");
    const int count = std::min(n, kHistory);
    if (store.GetInt("dinheiro_historico_count", -1) != count) return wrong("history count");
    for (int i = 0; i < count; ++i) {
        if (store.GetString(HistoryKey(i, "_desc")) !=
                "Entrega de frete nº " + std::to_string(n - i) ||
            store.GetFloat(HistoryKey(i, "_valor")) != float(100 + (n - i) % 900) ||
            store.GetInt(HistoryKey(i, "_tipo"), -1) != (n - i) % 2) {
            return wrong("history record " + std::to_string(i));
        }
    }
    if (store.GetFloat(OnSpawnTruck::FuelKey(kTruckId)) != float(n % 600) + 0.5f) {
        return wrong("fuel");
    }
    FreteSaveData job;
    std::string erro;
    if (!FreteSaveData::FromJson(store.GetString(SistemaFrete::CHAVE_SAVE), job, erro)) {
        return wrong("FRETE_SAVE (" + erro + ")");
    }
    if (job.ToJson() != JobOf(n).ToJson()) return wrong("FRETE_SAVE");
    return n;
}

// The time of one save on the file system of `scratch` (a folder made and removed here), in
// microseconds: the kills are spread over a few of these.
inline long MicrosPerSave(const std::filesystem::path& scratch) {
    constexpr int kSaves = 20;
    long micros = 1000;
    {
        Store store(scratch);
        const auto start = std::chrono::steady_clock::now();
        for (int n = 1; n <= kSaves; ++n) {
            WriteState(store, n);
            store.Save();
        }
        micros = long(std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count() /
                      kSaves);
    }
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return std::max(micros, 1L);
}

struct Figures {
    int kills = 0;
    int fromStart = 0;        // kills timed from the fork rather than from the first save
    int beforeFirstSave = 0;  // killed before it completed a save of this round
    int midWrite = 0;         // a temporary file was on disk when it died
    int renameLanded = 0;     // the save it died in had already replaced the file
    int diskFullRounds = 0;
    int failedSaves = 0;  // saves refused under the full disk, each with its log line
    int damaged = 0;      // a file that is not one whole save, or is missing or empty
    int leftovers = 0;    // anything but prefs.json in the folder after the next start
    long long saves = 0;  // saves the children completed
    std::vector<std::string> problems;  // the first few, for the report

    void Problem(const std::string& text) {
        if (problems.size() < 10) problems.push_back(text);
    }
};

namespace detail {

inline void WriteRecord(int fd, char kind, int n) {
    char line[32];
    const int len = std::snprintf(line, sizeof line, "%c %d\n", kind, n);
    // Short records on a pipe are written whole or not at all.
    while (::write(fd, line, size_t(len)) < 0 && errno == EINTR) {
    }
}

// The child: saves in a loop until it is killed. Never returns.
[[noreturn]] inline void RunChild(const std::filesystem::path& dir, int out, bool fullDisk,
                                  rlim_t sizeLimit) {
    if (fullDisk) {
        // Every refused save logs an error; the parent reads the verdict from the pipe.
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
    }
    if (sizeLimit > 0) {
        // As a full disk: the write fails with EFBIG instead of the process dying.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = sizeLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    Store store(dir);
    std::string why;
    int n = std::max(0, ReadState(store, why));
    while (true) {
        WriteState(store, n + 1);
        Log::Clear();
        if (store.Save()) {
            ++n;
            WriteRecord(out, 'S', n);
        } else if (Log::Contains("Store: could not save") &&
                   (Log::Contains("File too large") || Log::Contains("No space left on device"))) {
            WriteRecord(out, 'F', n + 1);
        } else {
            WriteRecord(out, 'X', n + 1);  // failed without saying why
        }
    }
}

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace detail

class Runner {
public:
    Runner(std::filesystem::path dir, unsigned seed) : dir_(std::move(dir)), random_(seed) {
        std::filesystem::create_directories(dir_);
    }

    // One child, killed at a random moment up to `maxDelayMicros` after its first reported
    // save or refusal (one in ten ordinary rounds: after the fork). `sizeLimit` > 0 makes it a
    // disk-full round: the limit must be below the size of the file.
    void Round(Figures& f, long maxDelayMicros, rlim_t sizeLimit = 0) {
        Round(f, maxDelayMicros, sizeLimit > 0, sizeLimit);
    }
    // A round on a disk that is really full (a small file system filled up by the caller).
    void FullDiskRound(Figures& f, long maxDelayMicros) { Round(f, maxDelayMicros, true, 0); }

    void Round(Figures& f, long maxDelayMicros, bool fullDisk, rlim_t sizeLimit) {
        const std::string before = detail::ReadAll(dir_ / "prefs.json");
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            f.Problem("pipe failed");
            return;
        }
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            f.Problem("fork failed");
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (child == 0) {
            ::close(fds[0]);
            detail::RunChild(dir_, fds[1], fullDisk, sizeLimit);
        }
        ::close(fds[1]);
        Reader reader(fds[0]);
        // Most kills land among the saves: wait for the first save (or refusal) to be reported.
        // One in ten is timed from the fork, so some hit the start itself (the load, the
        // removal of an earlier kill's temporary file). A disk-full kill always waits.
        const bool fromStart = !fullDisk && std::uniform_int_distribution<int>(0, 9)(random_) == 0;
        if (!fromStart) {
            reader.PumpUntil(std::chrono::steady_clock::now() + std::chrono::seconds(20),
                             [&] { return reader.saves + reader.failed + reader.silent > 0; });
        }
        const long delay = std::uniform_int_distribution<long>(0, maxDelayMicros)(random_);
        reader.PumpUntil(std::chrono::steady_clock::now() + std::chrono::microseconds(delay),
                         [] { return false; });
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        reader.PumpToEnd();
        ::close(fds[0]);
        ++f.kills;
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
            f.Problem("the child ended by itself (status " + std::to_string(status) + ")");
        }
        f.saves += reader.saves;
        if (fromStart) ++f.fromStart;
        if (!fullDisk && reader.saves == 0) ++f.beforeFirstSave;
        const int reported = reader.last > 0 ? reader.last : seq_;

        if (fullDisk) {
            ++f.diskFullRounds;
            f.failedSaves += reader.failed;
            if (reader.failed == 0)
                f.Problem("disk-full round: no save was refused with its log line");
            if (reader.silent > 0) f.Problem("a save failed without the log line");
            if (reader.saves > 0) f.Problem("disk-full round: a save went through");
        }

        // What the kill left: temporaries and the file itself.
        bool tempSeen = false;
        for (const std::string& name : Names()) {
            if (name.rfind("prefs.json.tmp-", 0) == 0) tempSeen = true;
        }
        if (tempSeen) ++f.midWrite;
        const std::string raw = detail::ReadAll(dir_ / "prefs.json");
        if (reported > 0 || std::filesystem::exists(dir_ / "prefs.json")) {
            if (raw.empty() || !nlohmann::json::accept(raw)) {
                ++f.damaged;
                f.Problem("kill " + std::to_string(f.kills) + ": prefs.json is empty or not JSON");
            }
        }
        if (fullDisk && raw != before) {
            ++f.damaged;
            f.Problem("kill " + std::to_string(f.kills) + ": the full disk changed prefs.json");
        }

        // The next start.
        Log::Clear();
        Store next(dir_);
        std::string why;
        const int found = ReadState(next, why);
        if (next.DamagedCopy() || found < 0 || (found != reported && found != reported + 1)) {
            ++f.damaged;
            f.Problem("kill " + std::to_string(f.kills) + ": found save " + std::to_string(found) +
                      " (" + why + "), last reported " + std::to_string(reported));
        } else if (found == reported + 1) {
            ++f.renameLanded;
        }
        const std::vector<std::string> names = Names();
        if (!(names.empty() || names == std::vector<std::string>{"prefs.json"})) {
            ++f.leftovers;
            std::string list;
            for (const auto& n : names) list += " " + n;
            f.Problem("kill " + std::to_string(f.kills) + ": left in the folder:" + list);
        }
        if (found >= 0) seq_ = found;
    }

    int Seq() const { return seq_; }
    uintmax_t FileSize() const {
        std::error_code ec;
        const auto size = std::filesystem::file_size(dir_ / "prefs.json", ec);
        return ec ? 0 : size;
    }

private:
    struct Reader {
        explicit Reader(int pipeEnd) : fd(pipeEnd) {}

        int fd;
        std::string pending;
        int last = 0;
        int saves = 0;
        int failed = 0;
        int silent = 0;

        // Reads what is there; false at the end of the pipe.
        bool ReadSome(int timeoutMs) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, timeoutMs);
            if (ready <= 0) return true;
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) return n < 0 && errno == EINTR;
            pending.append(buffer, size_t(n));
            size_t at;
            while ((at = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, at);
                pending.erase(0, at + 1);
                const int value = std::atoi(line.c_str() + 2);
                if (line[0] == 'S') {
                    last = value;
                    ++saves;
                } else if (line[0] == 'F') {
                    ++failed;
                } else {
                    ++silent;
                }
            }
            return true;
        }
        template <typename Done>
        void PumpUntil(std::chrono::steady_clock::time_point deadline, Done done) {
            while (!done()) {
                const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) return;
                // poll counts whole milliseconds; the last fraction is slept exactly.
                if (left.count() < 1000) {
                    ::usleep(useconds_t(left.count()));
                    ReadSome(0);
                    return;
                }
                if (!ReadSome(int(left.count() / 1000))) return;
            }
        }
        void PumpToEnd() {
            while (ReadSome(1000)) {  // the child is dead: the end of the pipe comes
            }
        }
    };

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
    std::mt19937 random_;
    int seq_ = 0;
};

}  // namespace boleia::crash_saves
