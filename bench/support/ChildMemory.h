#pragma once
// Memory measured in a child process: the work runs after the child's peak resident memory has
// been reset, so that what it reports (the peak above what the child held before, and whatever
// else the work counts) is the work's alone.

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <fstream>
#include <string>

namespace bench {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when absent.
inline long statusKb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ':';
    while (std::getline(in, line))
        if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size()));
    return -1;
}

// Returns what is left to the system, resets the peak resident memory to what is held now and
// returns that in kB: what a measurement's peak (VmHWM) is taken above.
inline long resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKb("VmRSS");
}

// Runs `work(before)` in a child, `before` being the child's resident kB when it starts (the
// work may set its own by resetPeak, after its set-up), and returns in `out` the N numbers it
// gave back. False when the child could not run or gave nothing back.
template<std::size_t N, class Work> bool inChild(Work work, std::array<long, N> &out)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        const std::array<long, N> result = work(resetPeak());
        (void)!write(fds[1], result.data(), sizeof(long) * N);
        _exit(0);
    }
    close(fds[1]);
    const bool ok = read(fds[0], out.data(), sizeof(long) * N) == sizeof(long) * N;
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return ok;
}

} // namespace bench
