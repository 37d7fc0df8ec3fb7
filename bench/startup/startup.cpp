// startup: launches the game N times (headless and, when a GL context can be made, in an
// offscreen window) and reports the time to the first menu frame and the peak memory.
// Last line: "startup: first menu frame X ms (median of N), peak memory Y MiB"
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Starts the game binary repeatedly as a child process, first headless and then windowed, and
// takes the time from what the child writes to stderr. Report calls LaunchOnce for each run and
// reduces the results, and main prefers the windowed figures. A negative time means no
// measurement, which decides both the fallback to headless and the exit code.
extern char** environ;

namespace {

struct Run {
    double ms = -1;      // as the game logs it
    double peakMiB = 0;  // maximum resident set of the process
};

Run LaunchOnce(bool windowed, const std::filesystem::path& work) {
    // Removed before each launch so that data left by the previous run can't affect the timing.
    std::filesystem::remove_all(work / "data");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the spawn.
    std::ofstream(work / "quit.script") << "wait-scene Menu 10\n";
    std::string log = (work / "log.txt").string();
    std::string script = (work / "quit.script").string();
    std::string data = (work / "data").string();
    std::vector<std::string> args = {BOLEIA_GAME_BINARY, "--script", script, "--data-dir", data};
    if (!windowed) args.insert(args.begin() + 1, "--headless");
    std::vector<char*> argv;
    // These pointers refer into args, so args must have its final contents by now and outlive the
    // spawn call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    // Blocks until the game exits, so the log is complete when read, and yields the usage of this
    // child alone.
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    // Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB.
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    std::ifstream in(log);
    std::string line;
    const std::string marker = "startup: first menu frame after ";
    // If the marker appears more than once, the last one wins; with none, ms stays -1.
    while (std::getline(in, line))
        if (auto at = line.find(marker); at != std::string::npos)
            run.ms = std::atof(line.c_str() + at + marker.size());
    return run;
}

void Report(const char* label, bool windowed, int runs, const std::filesystem::path& work,
            double* medianOut, double* peakOut) {
    std::vector<double> times;
    double peak = 0;
    for (int i = 0; i < runs; ++i) {
        Run r = LaunchOnce(windowed, work);
        // One failed run abandons the whole set and leaves the outputs at the caller's -1.
        if (r.ms < 0) {
            std::printf("%-10s run %d: no menu frame (see %s)\n", label, i,
                        (work / "log.txt").c_str());
            return;
        }
        times.push_back(r.ms);
        peak = std::max(peak, r.peakMiB);
    }
    std::sort(times.begin(), times.end());
    // Seven runs pick index 3; an even count picks the upper of the two middle times.
    double median = times[times.size() / 2];
    std::printf(
        "%-10s first menu frame: median %.0f ms, min %.0f ms, max %.0f ms; peak memory %.1f MiB\n",
        label, median, times.front(), times.back(), peak);
    *medianOut = median;
    *peakOut = peak;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that isn't a number parses as 0 and is raised to 1, so times is never empty when
    // indexed.
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("boleia-startup-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    // The final 0 keeps a driver already set in the environment, which the children inherit
    // through environ.
    setenv("SDL_VIDEODRIVER", getenv("DISPLAY") ? "x11" : "offscreen", 0);
    double headlessMs = -1, headlessPeak = 0, windowMs = -1, windowPeak = 0;
    Report("headless", false, runs, work, &headlessMs, &headlessPeak);
    Report("window", true, runs, work, &windowMs, &windowPeak);
    std::filesystem::remove_all(work);
    double ms = windowMs >= 0 ? windowMs : headlessMs;
    double peak = windowMs >= 0 ? windowPeak : headlessPeak;
    std::printf("startup: first menu frame %.0f ms (median of %d), peak memory %.1f MiB\n", ms,
                runs, peak);
    return ms >= 0 ? 0 : 1;
}
