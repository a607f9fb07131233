// Reads the memory of a process and all its descendants (the web engine's
// helper processes are children of the program that shows the pages): the sum
// of their proportional set sizes from /proc/PID/smaps_rollup.
//
//   bench-pss PID              one reading
//   bench-pss PID FOR EVERY    a reading every EVERY ms for FOR ms
//
// It prints the highest reading in kB. With FOR it returns FOR ms after it
// began, not sooner, so that it can stand in for a wait of that length. The
// tree is found afresh for each reading, since helpers come and go; a process
// that ends while it is read counts nothing. Exit status 2: bad arguments.
//
// Reading smaps_rollup takes the process's memory map lock, so a caller that
// times the program keeps readings out of the windows it times.

#include "MonotonicClock.h"

#include <dirent.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

bool parseNumber(std::string_view text, long &value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// The parent of each process on the machine.
std::unordered_map<long, long> parents()
{
    std::unordered_map<long, long> parent;
    DIR *proc = opendir("/proc");
    if (!proc)
        return parent;
    while (const dirent *entry = readdir(proc)) {
        long pid = 0;
        if (!parseNumber(entry->d_name, pid))
            continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The command name in brackets may hold spaces and brackets of its own.
        const auto close = line.rfind(')');
        long ppid = 0;
        char state = 0;
        if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2)
            parent[pid] = ppid;
    }
    closedir(proc);
    return parent;
}

long pssKb(long pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        long kb = 0;
        if (std::sscanf(line.c_str(), "Pss: %ld kB", &kb) == 1)
            return kb;
    }
    return 0;
}

long treePssKb(long root)
{
    const auto parent = parents();
    long total = 0;
    for (const auto &[pid, ppid] : parent) {
        // A chain of parents is short; the step bound only guards against a
        // loop read from processes that ended and had their pids reused.
        long p = pid;
        for (int steps = 0; p > 0 && p != root && steps < 64; ++steps) {
            const auto up = parent.find(p);
            p = up == parent.end() ? 0 : up->second;
        }
        if (p == root)
            total += pssKb(pid);
    }
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    long root = 0;
    long forMs = 0;
    long everyMs = 1;
    if (!(argc == 2 || argc == 4) || !parseNumber(argv[1], root) || root == 0
        || (argc == 4 && (!parseNumber(argv[2], forMs) || !parseNumber(argv[3], everyMs) || everyMs == 0))) {
        std::fprintf(stderr, "usage: bench-pss PID [FOR_MS EVERY_MS]\n");
        return 2;
    }
    const std::int64_t start = nowUs();
    const std::int64_t end = start + forMs * 1000;
    long peak = 0;
    std::int64_t next = start;
    do {
        sleepUntilUs(next);
        const long kb = treePssKb(root);
        peak = kb > peak ? kb : peak;
        next += everyMs * 1000;
    } while (next < end);
    sleepUntilUs(end);
    std::printf("%ld\n", peak);
    return 0;
}
