// SPDX-License-Identifier: LGPL-2.1-or-later
// Preloaded into the test programs when they run under qemu-user, never on real
// hardware. Qt 5.15 starts children through forkfd, which takes the pidfd path
// when waitid(P_PIDFD, ...) answers EBADF. qemu-user 7.2 passes that waitid on to
// the host kernel, which knows P_PIDFD, but then refuses the clone flag
// CLONE_PIDFD with EINVAL, so QProcess reports a child with pid 0 that never ran.
// Answering the probe with EINVAL, as a kernel without pidfds would, sends forkfd
// down its plain fork path, which qemu emulates.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sys/syscall.h>

namespace {

// idtype_t's P_PIDFD (Linux 5.4), spelled out for C libraries that lack it.
constexpr long waitidByPidfd = 3;

using SyscallFunction = long (*)(long, ...);

SyscallFunction realSyscall()
{
    static const auto real = reinterpret_cast<SyscallFunction>(dlsym(RTLD_NEXT, "syscall"));
    return real;
}

}

extern "C" __attribute__((visibility("default"))) long syscall(long number, ...) noexcept
{
    // Every Linux system call takes at most six word-sized arguments; passing on
    // six where the caller gave fewer is how the C library's own syscall() works.
    va_list ap;
    va_start(ap, number);
    long a[6];
    for (long &arg : a)
        arg = va_arg(ap, long);
    va_end(ap);
    if (number == SYS_waitid && a[0] == waitidByPidfd) {
        errno = EINVAL;
        return -1;
    }
    return realSyscall()(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
