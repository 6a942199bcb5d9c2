// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_BENCHTABLE_H
#define BRIVON_BENCHTABLE_H

// The table every benchmark program prints into, and the way its figures are taken.
//
// One row per measurement, one line on standard output each, which scripts/bench
// turns into the table:
//   row<TAB>what<TAB>library<TAB>floor<TAB>ratio<TAB>goal<TAB>met
// library and floor are "min / median / max unit" over the samples, ratio is the
// library's median over the floor's, goal says what the ratio (or the library's
// figure, or its distance above the floor) should be, and met is "yes", "no" or "-"
// for a row without a goal. Every program prints its rows through printRow().
//
// A sample is one fresh process: the program runs itself once per sample
// (runSamples), library and floor taking turns, so that neither always runs on a
// cold or a warm machine, and no cache of one sample survives into the next. A
// sample process finds its kind with sampleKind() and prints its figures with
// printSample(). A whole program:
//
//   int main(int argc, char *argv[])
//   {
//       QCoreApplication app(argc, argv);
//       const QString kind = BrivonBench::sampleKind();
//       if (!kind.isEmpty()) {
//           const qint64 start = BrivonBench::monotonicNanos();
//           kind == "floor" ? plainWay() : libraryWay();
//           BrivonBench::printSample({ (BrivonBench::monotonicNanos() - start) / 1e6 });
//           return 0;
//       }
//       auto samples = BrivonBench::runSamples({ "library", "floor" },
//           BrivonBench::repetitions());
//       BrivonBench::printRow("what was measured (floor: how)", "ms",
//           BrivonBench::figure(samples["library"], 0),
//           BrivonBench::figure(samples["floor"], 0), BrivonBench::Goal::ratioAtMost(1.0));
//   }
//
// Every bench_NAME.cpp in bench/ is built and run by scripts/bench without more.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
#define BRIVON_BENCH_HAS_GOOGLE_BENCHMARK 1
#endif

namespace BrivonBench {

// Whether scripts/bench --quick asked for one short run, only to see that it works.
inline bool quick()
{
    return qEnvironmentVariableIntValue("BRIVON_BENCH_QUICK") == 1
        || QCoreApplication::arguments().contains(QStringLiteral("--quick"));
}

// Samples per kind: at least five, one in a quick run; BRIVON_BENCH_REPETITIONS
// asks for more.
inline int repetitions()
{
    if (quick())
        return 1;
    return std::max(5, qEnvironmentVariableIntValue("BRIVON_BENCH_REPETITIONS"));
}

inline qint64 monotonicNanos()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The value below which the given fraction (0..1) of the values lie.
inline double quantile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[at];
}

struct Stats
{
    double min = 0;
    double median = 0;
    double max = 0;
    size_t count = 0;
};

inline Stats statsOf(const std::vector<double> &values)
{
    Stats s;
    if (values.empty())
        return s;
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    s.median = median(values);
    s.count = values.size();
    return s;
}

// What a row should show: a bound on the ratio of the medians (library over
// floor), on the library's median itself, on how far the library's median lies
// above the floor's, or nothing.
struct Goal
{
    enum Kind { None, RatioAtMost, RatioAtLeast, ValueAtMost, DifferenceAtMost };
    Kind kind = None;
    double bound = 0;

    static Goal none() { return {}; }
    static Goal ratioAtMost(double bound) { return { RatioAtMost, bound }; }
    static Goal ratioAtLeast(double bound) { return { RatioAtLeast, bound }; }
    static Goal valueAtMost(double bound) { return { ValueAtMost, bound }; }
    static Goal differenceAtMost(double bound) { return { DifferenceAtMost, bound }; }
};

inline std::string formatNumber(double value)
{
    char text[64];
    const double magnitude = std::fabs(value);
    const int decimals = magnitude >= 1000 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

inline std::string cell(const Stats &s, const std::string &unit)
{
    if (s.count == 0)
        return "-";
    return formatNumber(s.min) + " / " + formatNumber(s.median) + " / " + formatNumber(s.max)
        + (unit.empty() ? "" : " " + unit);
}

// Prints a row whose cells are given as text; the common form below fills them.
inline void printTextRow(const std::string &what, const std::string &library,
    const std::string &floor, const std::string &ratio, const std::string &goal,
    const std::string &met)
{
    std::printf("row\t%s\t%s\t%s\t%s\t%s\t%s\n", what.c_str(), library.c_str(), floor.c_str(),
        ratio.c_str(), goal.c_str(), met.c_str());
    std::fflush(stdout);
}

inline void printRow(const std::string &what, const std::string &unit,
    const std::vector<double> &library, const std::vector<double> &floor, Goal goal)
{
    const Stats l = statsOf(library);
    const Stats f = statsOf(floor);
    const bool haveRatio = l.count > 0 && f.count > 0 && f.median > 0;
    const double ratio = haveRatio ? l.median / f.median : 0;
    char ratioText[32] = "-";
    if (haveRatio)
        std::snprintf(ratioText, sizeof ratioText, "%.2fx", ratio);
    char goalText[64] = "-";
    std::string met = "-";
    switch (goal.kind) {
    case Goal::None:
        break;
    case Goal::RatioAtMost:
        std::snprintf(goalText, sizeof goalText, "<= %.2fx", goal.bound);
        met = !haveRatio ? "no" : ratio <= goal.bound ? "yes" : "no";
        break;
    case Goal::RatioAtLeast:
        std::snprintf(goalText, sizeof goalText, ">= %.2fx", goal.bound);
        met = !haveRatio ? "no" : ratio >= goal.bound ? "yes" : "no";
        break;
    case Goal::ValueAtMost:
        std::snprintf(goalText, sizeof goalText, "library <= %s %s",
            formatNumber(goal.bound).c_str(), unit.c_str());
        met = l.count == 0 ? "no" : l.median <= goal.bound ? "yes" : "no";
        break;
    case Goal::DifferenceAtMost:
        std::snprintf(goalText, sizeof goalText, "library <= floor + %s %s",
            formatNumber(goal.bound).c_str(), unit.c_str());
        met = l.count == 0 || f.count == 0      ? "no"
            : l.median - f.median <= goal.bound ? "yes"
                                                : "no";
        break;
    }
    printTextRow(what, cell(l, unit), cell(f, unit), ratioText, goalText, met);
}

// The row of one figure each, taken in one process: the form of the first tables.
inline void printRow(const std::string &what, const std::string &floorName, double floorMs,
    double libraryMs, double target)
{
    printRow(what + " (floor: " + floorName + ")", "ms", { libraryMs }, { floorMs },
        Goal::ratioAtMost(target));
}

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

// In a sample process, the kind runSamples asked for ("--sample KIND"); empty in
// the program's first process.
inline QString sampleKind()
{
    const QStringList args = QCoreApplication::arguments();
    const int at = args.indexOf(QStringLiteral("--sample"));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// The sample's figures, for the parent to read.
inline void printSample(const std::vector<double> &figures)
{
    std::printf("sample");
    for (double figure : figures)
        std::printf("\t%.9g", figure);
    std::printf("\n");
    std::fflush(stdout);
}

// Figures of every sample of one kind: samples[i][j] is figure j of sample i.
using Samples = std::vector<std::vector<double>>;

// Figure j of every sample.
inline std::vector<double> figure(const Samples &samples, size_t j)
{
    std::vector<double> values;
    for (const std::vector<double> &s : samples) {
        if (j < s.size())
            values.push_back(s[j]);
    }
    return values;
}

// Runs this program once per sample and kind, "--sample KIND" plus the extra
// arguments, each in a fresh temporary HOME; rounds of all kinds, each round
// starting one kind later than the last. A sample that fails is reported on
// standard error and left out.
inline std::map<QString, Samples> runSamples(
    const QStringList &kinds, int rounds, const QStringList &extraArguments = {})
{
    std::map<QString, Samples> result;
    const QString self = QCoreApplication::applicationFilePath();
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < kinds.size(); ++k) {
            const QString &kind = kinds.at((k + round) % kinds.size());
            QTemporaryDir home;
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), home.path());
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(self, QStringList { QStringLiteral("--sample"), kind } + extraArguments);
            child.waitForFinished(-1);
            std::vector<double> figures;
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            for (const QByteArray &line : lines) {
                if (!line.startsWith("sample"))
                    continue;
                const QList<QByteArray> fields = line.split('\t');
                for (int i = 1; i < fields.size(); ++i)
                    figures.push_back(fields.at(i).toDouble());
            }
            if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
                || figures.empty()) {
                std::fprintf(stderr, "%s: sample %s failed (%s %d)\n",
                    qPrintable(QCoreApplication::applicationName()), qPrintable(kind),
                    child.exitStatus() == QProcess::NormalExit ? "exit code" : "signal",
                    child.exitCode());
                continue;
            }
            result[kind].push_back(figures);
        }
    }
    return result;
}

#ifdef BRIVON_BENCH_HAS_GOOGLE_BENCHMARK
// Collects the real time per iteration of every repetition of every Google
// Benchmark run; ms() gives the median by benchmark name, all() every figure.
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
    double ms(const std::string &name) const { return median(all(name)); }
    std::vector<double> all(const std::string &name) const
    {
        auto it = m_ms.find(name);
        return it == m_ms.end() ? std::vector<double>() : it->second;
    }

private:
    std::map<std::string, std::vector<double>> m_ms;
};
#endif

} // namespace BrivonBench

#endif
