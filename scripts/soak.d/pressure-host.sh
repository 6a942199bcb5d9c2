# SPDX-License-Identifier: LGPL-2.1-or-later
# Sourced by scripts/soak: the host's side of pressure. Sixteen threads push flat
# out into one recorder for 60 s (divided by the scale, at least 5 s) inside a
# memory cgroup of 1 GiB (cgroup v1's memory controller or cgroup v2's memory.max,
# whichever the machine has): the peak RSS stays under the cap, the cgroup never
# hits its limit, and every event pushed is counted once, written or dropped by
# reason. Then the same without a cgroup, with a small queue and large events.

pressure_cgroup() {
    # Prints the path of a fresh memory cgroup with the given limit in bytes.
    local limit=$1 base
    if [[ -e /sys/fs/cgroup/cgroup.controllers ]]; then
        base=/sys/fs/cgroup$(sed -n 's/^0:://p' /proc/self/cgroup)
        mkdir "$base/brivon-soak-$$"
        echo "$limit" >"$base/brivon-soak-$$/memory.max"
        echo 0 >"$base/brivon-soak-$$/memory.swap.max" 2>/dev/null || true
    else
        base=/sys/fs/cgroup/memory$(sed -n 's/^[0-9]*:memory://p' /proc/self/cgroup)
        mkdir "$base/brivon-soak-$$"
        echo "$limit" >"$base/brivon-soak-$$/memory.limit_in_bytes"
    fi
    echo "$base/brivon-soak-$$"
}

pressure_cgroup_peak() {
    # The cgroup's peak usage in MiB, and how often it hit its limit.
    local cg=$1
    if [[ -e $cg/memory.max ]]; then
        echo "$(($(cat "$cg/memory.peak" 2>/dev/null || echo 0) >> 20)) $(sed -n 's/^max //p' "$cg/memory.events")"
    else
        echo "$(($(cat "$cg/memory.max_usage_in_bytes") >> 20)) $(cat "$cg/memory.failcnt")"
    fi
}

pressure_row() {
    # name seconds cap-MiB counters-line cgroup-peak cgroup-hits
    local name=$1 secs=$2 cap=$3 line=$4 peak=$5 hits=$6 sum=0 key verdict
    for key in teardown writeerror unsafe toolarge off full eventerror; do
        sum=$((sum + $(field "$key" <<<"$line")))
    done
    local pushed written rss
    pushed=$(field pushed <<<"$line")
    written=$(field written <<<"$line")
    rss=$(($(field rss-peak-kib <<<"$line") >> 10))
    verdict=ok
    ((pushed == written + sum)) || verdict=UNCOUNTED
    ((cap == 0 || rss < cap)) || verdict="$verdict,OVER-CAP"
    printf '%-40s %5s %11s %9s %11s %9s %8s %8s %8s %7s %s\n' "$name" "$secs" "$pushed" "$written" \
        "$(field full <<<"$line")" "$sum" "$rss" "$peak" "$hits" "$cap" "$verdict"
}

pressure_host_part() {
    local secs=$((60 / scale)) cg home out line peak hits
    ((secs >= 5)) || secs=5
    printf '%-40s %5s %11s %9s %11s %9s %8s %8s %8s %7s %s\n' case secs pushed written \
        queue-full dropped rss-MiB cg-MiB cg-hits cap-MiB verdict

    cg=$(pressure_cgroup $((1 << 30)))
    home=$work/pressure-cgroup
    mkdir -p "$home"
    out=$(run_in "$home" "echo \$\$ >\"$cg/cgroup.procs\";" flood "$secs" 16 2>&1 || true)
    line=$(counters <<<"$out")
    read -r peak hits < <(pressure_cgroup_peak "$cg")
    rmdir "$cg" 2>/dev/null || true
    pressure_row "16 threads flat out, 1 GiB cgroup" "$secs" 1024 "$line" "$peak" "$hits"
    echo "soak: pressure: $(checkline <<<"$out" | check_text)" >&2

    # Large events against a small queue: the byte bound decides.
    home=$work/pressure-bytes
    mkdir -p "$home/.halvora"
    printf '[behavior]\nMaxQueueMiB=16\n' >"$home/.halvora/tolvane.cfg"
    out=$(run_in "$home" "" flood "$secs" 16 20000 2>&1 || true)
    line=$(counters <<<"$out")
    pressure_row "16 threads, 20 KB events, MaxQueueMiB=16" "$secs" 0 "$line" - -
    echo "soak: pressure (bytes): $(checkline <<<"$out" | check_text)" >&2
}

pressure_host_part
