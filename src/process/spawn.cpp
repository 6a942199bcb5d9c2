// SPDX-License-Identifier: LGPL-2.1-or-later
#include "spawn_p.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#if defined(__SANITIZE_THREAD__)
#define BRIVON_SPAWN_BY_FORK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define BRIVON_SPAWN_BY_FORK 1
#endif
#endif

namespace {

// What the child side reads, prepared before the start.
struct ChildPlan
{
    const BrivonPrivate::SpawnRequest *request;
    int highestFd;
    int report; // write end of the pipe that carries a failed exec's errno
    pid_t parent;
};

[[noreturn]] void failInChild(const ChildPlan *plan)
{
    const int error = errno;
    ssize_t written;
    do {
        written = ::write(plan->report, &error, sizeof error);
    } while (written < 0 && errno == EINTR);
    _exit(127);
}

void closeAllFrom(int from, int to, int highest)
{
    if (from > to)
        return;
    if (syscall(SYS_close_range, unsigned(from), unsigned(to), 0U) == 0)
        return;
    for (int fd = from; fd <= std::min(to, highest); ++fd)
        ::close(fd);
}

[[noreturn]] void childSide(const ChildPlan *plan)
{
    const BrivonPrivate::SpawnRequest *request = plan->request;
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &dfl, nullptr);
    }
    setpgid(0, 0);
    if (request->deathSignal) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != plan->parent)
            _exit(127);
    }
    if (dup2(request->input, 0) < 0 || dup2(request->output, 1) < 0 || dup2(request->error, 2) < 0)
        failInChild(plan);
    // Everything but the three channels and the report pipe, which exec closes.
    closeAllFrom(3, plan->report - 1, plan->highestFd);
    closeAllFrom(plan->report + 1, INT_MAX, plan->highestFd);
    if (request->workingDirectory && chdir(request->workingDirectory) != 0)
        failInChild(plan);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(request->path, request->argv, request->envp ? request->envp : environ);
    failInChild(plan);
}

int highestFdToClose()
{
    const long max = sysconf(_SC_OPEN_MAX);
    return int(max > 0 && max < 65536 ? max : 65536);
}

} // namespace

namespace BrivonPrivate {

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void killGroup(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

namespace {

    int aboveStdio(int fd)
    {
        if (fd < 0 || fd > 2)
            return fd;
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        return moved;
    }

} // namespace

bool makeChannelPipe(int ends[2])
{
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    ends[0] = aboveStdio(ends[0]);
    ends[1] = aboveStdio(ends[1]);
    return ends[0] >= 0 && ends[1] >= 0;
}

// A failed exec is reported through a close-on-exec pipe rather than through the
// memory that vfork shares, so that it is seen also where vfork is only a fork
// (emulators, ThreadSanitizer).
pid_t spawnChild(const SpawnRequest &request)
{
    int report[2];
    if (!makeChannelPipe(report))
        return -1;
    ChildPlan plan;
    plan.request = &request;
    plan.highestFd = highestFdToClose();
    plan.report = report[1];
    plan.parent = getpid();
    sigset_t all, previous;
    sigfillset(&all);
    // No handler of the host may run in the child before its dispositions are reset.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // ThreadSanitizer's vfork is its fork: that copies the whole host with TSan's
    // shadow memory (tens of milliseconds in a large host) and runs the host's
    // pthread_atfork handlers, which a real vfork never runs. The recorder's take its
    // registry, queue and clock locks, which the thread starting a tool (or a thread
    // it waits for) may hold, and the start hangs. A real vfork under TSan would let
    // TSan's interceptors in the child change the host's TSan state, and posix_spawn
    // cannot set the death signal. _Fork runs no handlers and TSan does not intercept
    // it: the child works on its own copy of TSan's state until exec. So TSan builds
    // take _Fork and every other build vfork. (vfork is called here and not in a
    // helper: its child must not return from the function that called it.)
#ifdef BRIVON_SPAWN_BY_FORK
    const pid_t pid = _Fork();
#else
    const pid_t pid = vfork();
#endif
    if (pid == 0)
        childSide(&plan);
    const int forkErrno = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    closeFd(report[1]);
    if (pid < 0) {
        closeFd(report[0]);
        errno = forkErrno;
        return -1;
    }
    int childErrno = 0;
    ssize_t got;
    do {
        got = ::read(report[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    closeFd(report[0]);
    if (got > 0) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        errno = childErrno;
        return -1;
    }
    return pid;
}

} // namespace BrivonPrivate
