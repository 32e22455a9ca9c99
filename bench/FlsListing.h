#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

extern char** environ;

// One `fls -r` of The Sleuth Kit over an image, its output thrown away: the peer the file-system
// scans are timed beside, with its own peak memory. A child's peak starts from its parent's at
// the spawn, so run it before the scan it is compared with.
struct FlsListing {
    bool ok = false; // false when fls is missing (Debian package sleuthkit) or failed
    double seconds = 0;
    double peakMiB = 0;

    static FlsListing run(const std::string& image)
    {
        FlsListing out;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        std::string program = "fls", recursive = "-r", file = image;
        char* argv[] = {program.data(), recursive.data(), file.data(), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t child = 0;
        const int spawned = ::posix_spawnp(&child, "fls", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        if (spawned != 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)
            || WEXITSTATUS(status) != 0)
            return out;
        out.ok = true;
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.peakMiB = double(usage.ru_maxrss) / 1024.0;
        return out;
    }

    // The benchmark of one run, with its files a second and peak memory; the seconds it took,
    // or 0 when it could not run.
    static double timeInBenchmark(benchmark::State& state, const std::string& image, double files)
    {
        double seconds = 0;
        for (auto _ : state) {
            const FlsListing fls = run(image);
            if (!fls.ok) {
                state.SkipWithError("fls failed or is missing (Debian package sleuthkit)");
                return 0;
            }
            seconds = fls.seconds;
            state.SetIterationTime(seconds);
            state.counters["files/s"] = files / seconds;
            state.counters["peak MiB"] = fls.peakMiB;
        }
        return seconds;
    }
};
