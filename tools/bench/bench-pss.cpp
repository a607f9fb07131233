// Reads the memory of a process and all its descendants (the web engine's
// helper processes are children of the program that shows the pages): the sum
// of their proportional set sizes from /proc/PID/smaps_rollup.
//
//   bench-pss PID              one reading
//   bench-pss PID FOR EVERY    a reading every EVERY ms for FOR ms
//
// It prints the highest reading in kB. With FOR it returns FOR ms after it
// began, not sooner, so that it can stand in for a wait of that length. The
// tree is found afresh for each reading, since helpers come and go. Exit
// status 2: bad arguments.
//
// The processes of a tree are read one after another, and the pages they
// share count in each one's figure for a part: a helper that ends, or one
// that starts, between two of them hands its part to the others, so that the
// sum counts those pages twice, or not at all. So the tree is read twice, in
// turn in both orders, and a reading during which a process started or
// began to end, or whose two sums differ, is taken again; one still moving
// after a few tries counts nothing.
//
// Reading smaps_rollup takes the process's memory map lock, so a caller that
// times the program keeps readings out of the windows it times.

#include "MonotonicClock.h"

#include <dirent.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

struct Process {
    long parent = 0;
    // Whether the process still has its memory: none once it has begun to end.
    bool mapped = false;
    bool operator==(const Process &) const = default;
};

// The parent of the process and whether it has its memory; false once it
// has gone.
bool readProcess(long pid, Process &process)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // The command name in brackets may hold spaces and brackets of its own;
    // after it come the state and the parent, and nineteen fields on, the
    // size of the process's memory.
    const auto close = line.rfind(')');
    unsigned long size = 0;
    if (close == std::string::npos
        || std::sscanf(line.c_str() + close + 1,
                       " %*c %ld %*d %*d %*d %*d %*u %*lu %*lu %*lu %*lu %*lu %*lu %*ld %*ld %*ld %*ld %*ld %*ld %*llu %lu",
                       &process.parent, &size)
            != 2)
        return false;
    process.mapped = size > 0;
    return true;
}

// Calls f with the pid of every process on the machine.
template <typename F> void forEachPid(F f)
{
    DIR *proc = opendir("/proc");
    if (!proc)
        return;
    while (const dirent *entry = readdir(proc)) {
        long pid = 0;
        if (parseNumber(entry->d_name, pid))
            f(pid);
    }
    closedir(proc);
}

// Every process on the machine.
std::unordered_map<long, Process> processes()
{
    std::unordered_map<long, Process> all;
    forEachPid([&all](long pid) {
        Process process;
        if (readProcess(pid, process))
            all[pid] = process;
    });
    return all;
}

// The processes of the tree of root, out of all.
std::unordered_map<long, Process> treeOf(long root, const std::unordered_map<long, Process> &all)
{
    std::unordered_map<long, Process> tree;
    for (const auto &[pid, process] : all) {
        // A chain of parents is short; the step bound only guards against a
        // loop read from processes that ended and had their pids reused.
        long p = pid;
        for (int steps = 0; p > 0 && p != root && steps < 64; ++steps) {
            const auto up = all.find(p);
            p = up == all.end() ? 0 : up->second.parent;
        }
        if (p == root)
            tree[pid] = process;
    }
    return tree;
}

// Whether the tree is as it was when all was read: each of its processes
// still there with its memory, and none started under it. Only the tree's
// own processes and those new on the machine are read again, so that the
// check costs the reading little.
bool unchanged(const std::unordered_map<long, Process> &tree, const std::unordered_map<long, Process> &all)
{
    for (const auto &[pid, was] : tree) {
        Process now;
        if (!readProcess(pid, now) || !(now == was))
            return false;
    }
    bool started = false;
    forEachPid([&](long pid) {
        Process now;
        if (!started && !all.contains(pid) && readProcess(pid, now))
            started = tree.contains(now.parent);
    });
    return !started;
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

// The tree's PSS, read while no process of it started or began to end and
// the processes read in the reverse order came to the same, or 0.
long treePssKb(long root)
{
    constexpr int Tries = 5;
    // A fresh helper maps more of the libraries it shares with the others
    // for some time after it has started, and one that has ended lets go of
    // its pages for some time after it has left.
    constexpr long AgreeKb = 1024;
    for (int tries = 0; tries < Tries; ++tries) {
        const auto all = processes();
        const auto tree = treeOf(root, all);
        std::vector<long> pids;
        for (const auto &[pid, process] : tree)
            pids.push_back(pid);
        long forward = 0;
        for (const long pid : pids)
            forward += pssKb(pid);
        long backward = 0;
        for (auto pid = pids.rbegin(); pid != pids.rend(); ++pid)
            backward += pssKb(*pid);
        if (unchanged(tree, all) && std::labs(forward - backward) <= AgreeKb)
            return (forward + backward) / 2;
    }
    return 0;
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
