# SPDX-License-Identifier: LGPL-2.1-or-later
# The store on a slow disk: an ext4 image on a loop device, mounted as the child's
# ~/.halvora, with the block I/O controller's write throttle at 1 MiB/s on that
# device for the child's cgroup (cgroup v1's blkio.throttle.write_bps_device, or
# cgroup v2's io.max where the machine has no v1 blkio hierarchy). The child pushes
# 1,600 events a second for a few seconds and returns from main with a teardown
# deadline of 1000 ms; then the same beside a process that keeps 30 MB dirty on the
# same file system (in the same cgroup).
# Cgroup v1 charges the write-back of dirty pages, which the kernel's flusher
# threads do, to the root cgroup, not to the process that dirtied them: a syncfs
# of the recorder's waits for writes that its cgroup's throttle never sees. The
# rows marked "whole device" put the same throttle on the root cgroup too (for this
# loop device only, taken off again at the end), so that every write to it,
# write-back and journal included, goes at 1 MiB/s. Under cgroup v2 the write-back
# is charged to the cgroup that dirtied the pages, and those rows are the same as
# the others.
# Sourced by scripts/soak; uses its helpers (n, counters, checkline, field, $child,
# $work, $ns). Root only: loop devices and cgroups.
#
# Columns: pushed, written (event files in the store), dropped before the return
# (queue full/write error/unsafe directory), dropped by the teardown (pushed less
# written less those), seconds from the return from main to the process's end,
# the deadline, the MB written to the device from the throttled cgroup (the
# throttle's own count), and the verdict (the teardown may take the deadline and
# 0.5 s more).

pd_rate=1600
pd_seconds=$((20 / scale))
((pd_seconds >= 3)) || pd_seconds=3
((pd_seconds <= 5)) || pd_seconds=5
pd_bps=$((1 << 20))
pd_deadline_ms=1000
pd_dirty_mb=${BRIVON_SOAK_DEVICE_DIRTY_MB:-30}
pd_rows=()
pd_loop='' pd_mount='' pd_cgroup='' pd_neighbour='' pd_root_rule=''
pd_v1_root=/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device

pd_header() {
    printf '%-62s %7s %7s %12s %8s %9s %8s %6s  %s\n' case pushed written "dropped f/w/u" teardown \
        "teardown-s" deadline cg-MB verdict
}

# Puts the throttle on the device MAJ:MIN into a fresh cgroup; prints its path.
pd_make_cgroup() {
    local device=$1 base
    if [[ -e /sys/fs/cgroup/blkio/blkio.throttle.write_bps_device ]]; then
        base=/sys/fs/cgroup/blkio$(sed -n 's/^[0-9]*:blkio://p' /proc/self/cgroup)
        mkdir "$base/brivon-soak-device-$$"
        echo "$device $pd_bps" >"$base/brivon-soak-device-$$/blkio.throttle.write_bps_device"
    elif [[ -e /sys/fs/cgroup/cgroup.controllers ]]; then
        # A v2 cgroup that holds processes cannot hand a controller to children, but
        # the root may: the new cgroup goes right below the root.
        base=/sys/fs/cgroup
        grep -qw io "$base/cgroup.subtree_control" || echo +io >"$base/cgroup.subtree_control"
        mkdir "$base/brivon-soak-device-$$"
        echo "$device wbps=$pd_bps" >"$base/brivon-soak-device-$$/io.max"
    else
        echo "soak: no block I/O controller (neither cgroup v1 blkio nor cgroup v2 io)" >&2
        return 1
    fi
    echo "$base/brivon-soak-device-$$"
}

# The bytes the cgroup wrote to the device MAJ:MIN, in MB.
pd_cgroup_mb() {
    local device=$1 bytes
    if [[ -e $pd_cgroup/blkio.throttle.io_service_bytes ]]; then
        bytes=$(awk -v d="$device" '$1 == d && $2 == "Write" { print $3 }' \
            "$pd_cgroup/blkio.throttle.io_service_bytes")
    else
        bytes=$(awk -v d="$device" '$1 == d { for (i = 2; i <= NF; i++) if ($i ~ /^wbytes=/) print substr($i, 8) }' \
            "$pd_cgroup/io.stat" 2>/dev/null)
    fi
    printf '%.1f' "$(echo "${bytes:-0} / 1000000" | bc -l)"
}

pd_cleanup() {
    if [[ -n $pd_neighbour ]]; then
        kill "$pd_neighbour" 2>/dev/null || true
        wait "$pd_neighbour" 2>/dev/null || true
        pd_neighbour=
    fi
    if [[ -n $pd_mount ]]; then
        umount "$pd_mount" 2>/dev/null || umount -l "$pd_mount" 2>/dev/null || true
        pd_mount=
    fi
    if [[ -n $pd_root_rule ]]; then
        # A rate of 0 takes the rule off.
        echo "$pd_root_rule 0" >"$pd_v1_root" 2>/dev/null || true
        pd_root_rule=
    fi
    if [[ -n $pd_loop ]]; then
        losetup -d "$pd_loop" 2>/dev/null || true
        pd_loop=
    fi
    if [[ -n $pd_cgroup ]]; then
        # Whatever is left in it (nothing, once the child and the neighbour ended)
        # goes back to the parent first.
        local pid
        for pid in $(cat "$pd_cgroup/cgroup.procs" 2>/dev/null); do
            echo "$pid" >"$(dirname "$pd_cgroup")/cgroup.procs" 2>/dev/null || true
        done
        rmdir "$pd_cgroup" 2>/dev/null || true
        pd_cgroup=
    fi
}

# pd_case NAME DIRTY-MB [whole]: a fresh file system on a throttled loop device, the
# child's paced pushes and return from main on it, beside DIRTY-MB of another
# process's dirty data (0: none); "whole" throttles the root cgroup's writes too.
pd_case() {
    local name=$1 dirty=$2 whole=${3:-}
    local home=$work/pd-$RANDOM$RANDOM img device out line check
    mkdir -p "$home/.halvora"
    img=$work/pd-device.img
    rm -f "$img"
    truncate -s 256M "$img"
    mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$img"
    pd_loop=$(losetup --find --show "$img")
    device=$(lsblk -dno MAJ:MIN "$pd_loop" | tr -d ' ')
    pd_cgroup=$(pd_make_cgroup "$device")
    if [[ -n $whole && -e $pd_v1_root ]]; then
        echo "$device $pd_bps" >"$pd_v1_root"
        pd_root_rule=$device
    fi
    mount "$pd_loop" "$home/.halvora"
    pd_mount=$home/.halvora
    printf '[config]\nRecorderDrainMsecs=%s\n' "$pd_deadline_ms" >"$home/.halvora/tolvane.cfg"
    if ((dirty > 0)); then
        # The neighbour: rewrites its file over and over from the throttled cgroup,
        # keeping it dirty.
        (
            echo "$BASHPID" >"$pd_cgroup/cgroup.procs"
            while :; do
                dd if=/dev/zero of="$home/.halvora/neighbour" bs=1M count="$dirty" conv=notrunc \
                    status=none
            done
        ) &
        pd_neighbour=$!
        sleep 3
    fi
    # The child in the throttled cgroup: the shell moves itself there first. The
    # wall clock when it ended, then the check of its store.
    out=$(HOME=$home "${ns[@]}" bash -c 'set -e; mount -t tmpfs soak-opt /opt
        echo $$ >"$2/cgroup.procs"
        "$1" push-paced "$3" "$4"
        echo "{\"kind\":\"ended\",\"at-ms\":$(date +%s%3N)}"
        "$1" check "$HOME/.halvora/brivon-clUsrBhv"' \
        soak "$child" "$pd_cgroup" "$pd_rate" "$pd_seconds" 2>"$work/pd.err") || true
    line=$(counters <<<"$out")
    check=$(checkline <<<"$out")
    local pushed written full writeerror unsafe ended leaving teardown secs verdict=ok cgmb
    cgmb=$(pd_cgroup_mb "$device")
    pushed=$(field pushed <<<"$line")
    written=$(field files <<<"$check")
    full=$(field full <<<"$line")
    writeerror=$(field writeerror <<<"$line")
    unsafe=$(field unsafe <<<"$line")
    leaving=$(field leaving-ms <<<"$line")
    ended=$(child_json ended <<<"$out" | field at-ms)
    if [[ -z $pushed || -z $written || -z $ended ]]; then
        verdict="FAILED ($(tail -n 1 "$work/pd.err"))"
        pd_rows+=("$(printf '%-62s %7s %7s %12s %8s %9s %8s %6s  %s' "$name" "${pushed:--}" \
            "${written:--}" - - - "$((pd_deadline_ms / 1000)).0 s" "$cgmb" "$verdict")")
    else
        teardown=$((pushed - written - full - writeerror - unsafe))
        secs=$(printf '%.2f' "$(echo "($ended - $leaving) / 1000" | bc -l)")
        (((ended - leaving) <= pd_deadline_ms + 500)) || verdict=LATE
        pd_rows+=("$(printf '%-62s %7s %7s %12s %8s %9s %8s %6s  %s' "$name" "$pushed" "$written" \
            "$full/$writeerror/$unsafe" "$teardown" "$secs" "$((pd_deadline_ms / 1000)).0 s" \
            "$cgmb" "$verdict")")
    fi
    echo "soak: $name: $(check_text <<<"$check")" >&2
    pd_cleanup
    rm -f "$img"
}

if [[ $EUID -ne 0 ]]; then
    pd_header
    echo "(skipped: loop devices and cgroups need root)"
else
    trap 'pd_cleanup; rm -rf "$work"' EXIT
    pd_case "1 MiB/s device: $pd_rate/s for $pd_seconds s, return" 0
    pd_case "1 MiB/s device, $pd_dirty_mb MB dirty beside: $pd_rate/s for $pd_seconds s, return" \
        "$pd_dirty_mb"
    pd_case "whole device 1 MiB/s: $pd_rate/s for $pd_seconds s, return" 0 whole
    pd_case "whole device, $pd_dirty_mb MB dirty: $pd_rate/s for $pd_seconds s, return" \
        "$pd_dirty_mb" whole
    trap 'rm -rf "$work"' EXIT
    pd_header
    printf '%s\n' "${pd_rows[@]}"
fi
