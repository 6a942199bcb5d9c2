# SPDX-License-Identifier: LGPL-2.1-or-later
# shellcheck shell=bash
# Sourced by the programs in scripts/: what several of them do alike. Sourcing it
# changes to the top of the repository and sets $top there, as each of them used to
# do first:
#
#   source "$(dirname "$0")/lib/common.sh"
#
# Every helper keeps the output of the command it wraps as it was: configuring is
# quiet (CMake's progress goes to /dev/null), building shows the compiler's.
cd "$(dirname "${BASH_SOURCE[0]}")/../.." || exit
top=$PWD

# The build's jobs: BRIVON_JOBS, or one per core.
brivon_jobs() {
    echo "${BRIVON_JOBS:-$(nproc)}"
}

# brivon_configure_source SOURCE DIR [CMAKE_ARG...]: configures SOURCE into DIR.
brivon_configure_source() {
    local source=$1 dir=$2
    shift 2
    cmake -S "$source" -B "$dir" "$@" >/dev/null
}

# brivon_configure DIR [CMAKE_ARG...]: configures this repository into DIR.
brivon_configure() {
    brivon_configure_source "$top" "$@"
}

# brivon_build DIR JOBS [CMAKE_BUILD_ARG...]: builds DIR (e.g. --target NAME).
brivon_build() {
    local dir=$1 jobs=$2
    shift 2
    cmake --build "$dir" --parallel "$jobs" "$@"
}

# configure_and_build DIR [CMAKE_ARG...]: the suite's build in DIR, as scripts/test
# and scripts/test-cross make it (optimised with debug information, warnings as
# errors, the examples), with the caller's $jobs jobs. The caller's array
# suite_flags comes first (a toolchain, the benchmarks), then the arguments.
configure_and_build() {
    local dir=$1
    shift
    brivon_configure "$dir" "${suite_flags[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVON_WERROR=ON \
        -DBRIVON_BUILD_EXAMPLES=ON "$@"
    brivon_build "$dir" "$jobs"
}

# brivon_need_tools NAME TOOL...: exits (status 1) when a tool is not on PATH.
brivon_need_tools() {
    local name=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null \
            || { echo "$name: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
    done
}

