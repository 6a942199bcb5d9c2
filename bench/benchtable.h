// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BENCHTABLE_H
#define BRIVON_BENCHTABLE_H

// Shared by the benchmark programs: each prints its own rows of the table that
// scripts/bench gathers ("| what | floor | library | ratio |"), and can make the
// large host that the figures are also taken in.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace BrivonBench {

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Collects the real time per iteration of every repetition of every benchmark;
// ms() gives the median by benchmark name.
class Collector : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context &) override { return true; }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_ms[run.run_name.function_name].push_back(run.GetAdjustedRealTime() / 1e6);
        }
    }
    double ms(const std::string &name) const
    {
        auto it = m_ms.find(name);
        return it == m_ms.end() ? 0 : median(it->second);
    }

private:
    std::map<std::string, std::vector<double>> m_ms;
};

// Allocates and touches 1 GiB, and keeps it: the host of a desktop program.
inline void becomeLargeHost()
{
    const size_t size = size_t(1) << 30;
    void *memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    for (size_t at = 0; at < size; at += page)
        static_cast<volatile char *>(memory)[at] = 1;
}

inline void printRow(const std::string &what, const std::string &floorName, double floorMs,
    double libraryMs, double target)
{
    const double ratio = floorMs > 0 ? libraryMs / floorMs : 0;
    std::printf("| %s | %s: %.2f ms | %.2f ms | %.2fx (target <= %.1fx%s) |\n", what.c_str(),
        floorName.c_str(), floorMs, libraryMs, ratio, target, ratio <= target ? "" : ", MISSED");
    std::fflush(stdout);
}

} // namespace BrivonBench

#endif
