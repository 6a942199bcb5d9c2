// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_TOOLRUN_P_H
#define BRIVON_TOOLRUN_P_H

#include <QList>
#include <QProcessEnvironment>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

// The library's own runs of other programs, on the child layer (child_p.h) and not
// through the public OptCommand. The tools that the machine information is read
// from each have a time limit: at the limit the tool is killed with its process
// group and reaped. What a tool printed counts only when it ended on its own (not
// by a signal, not at its limit, not cut off for printing more than the runner
// reads); otherwise the run gives the documented result for a tool that found
// nothing.
namespace BrivonPrivate {

class ToolChild;

// Limits for the tools that have none of their own. A slow but healthy machine
// answers far within them; they only stop a tool that hangs.
// uname, lscpu, udevadm, update-alternatives, pacmd and the lspci pipeline:
constexpr int QUICK_TOOL_LIMIT_MS = 10000;
// lshw (probes every bus) and glxinfo (starts a GL context on the display):
constexpr int SLOW_TOOL_LIMIT_MS = 60000;
// df, arecord and dmesg keep their own limits of 3, 5 and 5 seconds.
constexpr int DF_LIMIT_MS = 3000;
constexpr int ARECORD_LIMIT_MS = 5000;
constexpr int DMESG_LIMIT_MS = 5000;

struct ToolRun
{
    QString output; // the whole standard output, decoded as OutputText decodes it
    bool answered = false; // ended on its own
    int exitCode = 0;
};

// A command line split into words without a shell, as OptCommand splits it. A
// null environment keeps the caller's. An empty line runs nothing and answers
// with empty output.
ToolRun runTool(
    const QString &commandLine, int limitMs, const QProcessEnvironment *environment = nullptr);
// "/bin/bash" with the given arguments.
ToolRun runToolBash(const QStringList &bashArguments, int limitMs,
    const QProcessEnvironment *environment = nullptr);
// The command lines started together and waited for together; results in order.
QList<ToolRun> runToolsTogether(const QStringList &commandLines, int limitMs);

// A tool started at once and waited for later, so that a caller can start a slow
// tool before anything else and do its other work while the tool runs.
class StartedTool
{
public:
    StartedTool(const QString &commandLine, int limitMs);
    ~StartedTool();
    // Waits for the tool's end (within its limit) the first time.
    ToolRun result();

private:
    Q_DISABLE_COPY(StartedTool)
    QScopedPointer<ToolChild> m_child;
    QString m_commandLine;
    ToolRun m_run;
    bool m_ended = false;
};

// The output of a tool that answered, else empty.
QString toolOutput(const QString &commandLine, int limitMs = QUICK_TOOL_LIMIT_MS);
// The same with the child under LC_ALL=C.
QString toolOutputCLocale(const QString &commandLine, int limitMs = QUICK_TOOL_LIMIT_MS);

// Whether a program can be started at all: an absolute path must name a regular,
// executable file (a directory carries x bits too); a bare name must be on PATH.
bool canStartProgram(const QString &program);

// Runs a program with its arguments, each argument one word whatever blanks, quotes
// or leading dashes it holds (bash execs "$@" unchanged, so a script still runs
// under its own "#!" interpreter), and waits without time limit; its output is not
// looked at. Returns false, running nothing, when the program cannot be started;
// otherwise true once it has finished, with its exit code in *exitCode (the signal
// number for a program ended by a signal).
bool runProgram(const QString &program, const QStringList &arguments, int *exitCode = nullptr);

} // namespace BrivonPrivate

#endif
