# SPDX-License-Identifier: LGPL-2.1-or-later
# The store under pressure: another process keeping gigabytes of page cache dirty
# on the same file system (the teardown against its deadline), a FUSE file system
# without hard links, rename flags or modes (tests/helpers/plainfs.cpp), and a
# file-size limit below an event's size.
# Sourced by scripts/soak; uses its helpers (n, run_in, $child, $work, $ns, $dir).
# Columns: pushed, written, dropped (teardown/write error/unsafe directory), seconds,
# what was checked.

pr_rows=()
pr_row() { pr_rows+=("$(printf '%-50s %8s %8s %14s %7s  %s' "$@")"); }

# pr_case NAME SETUP ARGS...: the child's run after SETUP, timed.
pr_case() {
    local name=$1 setup=$2 home=$work/pr-$RANDOM$RANDOM start all out
    shift 2
    mkdir -p "$home"
    start=$(date +%s.%N)
    all=$(run_in "$home" "$setup" "$@" 2>/dev/null || true)
    out=$(counters <<<"$all")
    local check pushed written dropped
    check=$(checkline <<<"$all")
    pushed=$(field pushed <<<"$out")
    written=$(field written <<<"$out")
    dropped="$(field teardown <<<"$out")/$(field writeerror <<<"$out")/$(field unsafe <<<"$out")"
    # A host that returns from main prints no counters: what it pushed, what is there.
    if [[ -z $pushed && $1 == push-return ]]; then
        pushed=$2
        written=$(field files <<<"$check")
        dropped="$((pushed - written)) not written"
    fi
    pr_row "$name" "$pushed" "$written" "$dropped" \
        "$(printf '%.2f' "$(echo "$(date +%s.%N) - $start" | bc)")" "$(check_text <<<"$check" | cut -d' ' -f1-8)"
}

pr_deadline='mkdir -p "$HOME/.halvora"; printf "[config]\nRecorderDrainMsecs=1000\n" >"$HOME/.halvora/tolvane.cfg"'
pr_case "quiet: push $(n 100000), return (deadline 1000 ms)" "$pr_deadline" push-return "$(n 100000)"

# The neighbour: rewrites its file over and over, keeping it dirty.
pr_mib=${BRIVON_SOAK_DIRTY_MIB:-2048}
pr_file=$work/neighbour
(
    while :; do dd if=/dev/zero of="$pr_file" bs=8M count=$((pr_mib / 8)) conv=notrunc status=none; done
) &
pr_neighbour=$!
sleep 5
pr_case "beside $pr_mib MiB dirty: push $(n 100000), return" "$pr_deadline" push-return "$(n 100000)"
pr_case "beside $pr_mib MiB dirty: push-many $(n 20000)" "" push-many "$(n 20000)" 4 dirty
kill "$pr_neighbour" 2>/dev/null; wait "$pr_neighbour" 2>/dev/null || true
rm -f "$pr_file"

if brivon_build "$dir" "$soak_jobs" --target plainfs >/dev/null 2>&1 && [[ -x $dir/tests/plainfs ]]; then
    pr_fs=$top/$dir/tests/plainfs
    pr_case "FUSE: no links, no rename flags, no chmod" \
        "mkdir -p \"\$HOME/.plain\" \"\$HOME/.halvora\"; $pr_fs \"\$HOME/.plain\" \"\$HOME/.halvora\"" \
        push-many "$(n 20000)" 4 fuse
else
    pr_row "FUSE: no links, no rename flags, no chmod" - - - - "plainfs not built (libfuse3-dev)"
fi

pr_case "RLIMIT_FSIZE 20000, 30 KB events" "trap '' XFSZ; ulimit -f 19" push-many "$(n 2000)" 2 fsize 30000

printf '%-50s %8s %8s %14s %7s  %s\n' case pushed written "dropped t/w/u" secs check
printf '%s\n' "${pr_rows[@]}"
