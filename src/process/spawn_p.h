// SPDX-License-Identifier: LGPL-2.1-or-later
#ifndef BRIVON_SPAWN_P_H
#define BRIVON_SPAWN_P_H

#include <sys/types.h>

// Starting a child: vfork and exec, in plain POSIX. Between vfork and exec the child
// shares the host's memory and stack, so the code that runs there makes system
// calls only: no allocation, no lock, no Qt. Everything it needs is prepared in a
// SpawnRequest before the start. Waiting for the child and reading its output are
// the child layer's (child_p.h).
namespace BrivonPrivate {

struct SpawnRequest
{
    const char *path; // as given to execve: no PATH search here
    char *const *argv;
    char *const *envp; // null: the host's environment
    const char *workingDirectory; // null: the host's
    // The child's standard input, output and error; closed in the child past them.
    int input = -1;
    int output = -1;
    int error = -1;
    // Whether the child is killed when the thread that starts it ends.
    bool deathSignal = true;
};

// Starts the child in a process group of its own, with default signal dispositions,
// an empty signal mask and no descriptor of the host but its three channels. The
// child's pid, or -1 with errno set when it could not be started (a failed exec
// included).
pid_t spawnChild(const SpawnRequest &request);

// A pipe whose ends are close-on-exec and above the standard descriptors, so that
// placing a child's three channels never overwrites one of them.
bool makeChannelPipe(int ends[2]);

// Kills a child's process group and the child itself. Zero or a negative pid is
// ignored: it would signal the host's own group or every process it may signal.
void killGroup(pid_t pid);

// Closes a descriptor that is open and marks it closed (-1).
void closeFd(int &fd);

} // namespace BrivonPrivate

#endif
