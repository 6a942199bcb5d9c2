# SPDX-License-Identifier: LGPL-2.1-or-later
# Sourced by scripts/soak: forking hosts. A host forks while its writer holds one
# event and more are queued; the child leaves by exit() or by returning from main,
# or the parent had used only getCommonInterface(); a daemonising host's parent
# returns at once and the child records. Each event must be written once: the
# parent's by the parent, the child's by the child, no child hangs.

fork_row() {
    # name child-status expected-files check-line seconds
    local name=$1 status=$2 expected=$3 check=$4 secs=$5 files verdict=ok
    files=$(field files <<<"$check")
    [[ $status == 0 ]] || verdict=CHILD-FAILED
    [[ $files == "$expected" ]] || verdict="$verdict,FILES"
    [[ $(field ordered <<<"$check") == 1 ]] || verdict="$verdict,ORDER-OR-TWICE"
    [[ $(field temporaries <<<"$check") == 0 ]] || verdict="$verdict,TEMPORARIES"
    printf '%-44s %7s %9s %9s %6s %7s %s\n' "$name" "$status" "$expected" "$files" \
        "$(field temporaries <<<"$check")" "$secs" "$verdict"
}

neighbours_fork_part() {
    local pcount ccount how home out start status expected
    pcount=$(n 100000)
    ccount=$(n 20000)
    printf '%-44s %7s %9s %9s %6s %7s %s\n' case child expected files temps seconds verdict
    for how in exit return common; do
        home=$work/fork-$how
        mkdir -p "$home/.halvora"
        printf '[config]\nRecorderDrainMsecs=60000\n' >"$home/.halvora/tolvane.cfg"
        start=$SECONDS
        out=$(run_in "$home" "" fork "$how" "$pcount" "$ccount" 2>&1 || true)
        status=$(sed -n 's/^child-status //p' <<<"$out")
        expected=$((pcount + ccount))
        [[ $how == common ]] || expected=$((expected + 1))
        fork_row "fork, child by $how ($pcount + $ccount)" "${status:--}" "$expected" \
            "$(checkline <<<"$out")" $((SECONDS - start))
    done

    home=$work/fork-daemon
    mkdir -p "$home/.halvora"
    printf '[config]\nRecorderDrainMsecs=60000\n' >"$home/.halvora/tolvane.cfg"
    start=$SECONDS
    HOME=$home "${ns[@]}" bash -c 'mount -t tmpfs soak-opt /opt; "$1" fork-daemon "$2" "$3" "$HOME/report"
        for _ in $(seq 1200); do [[ -e $HOME/report ]] && break; sleep 0.1; done
        "$1" check "$HOME/.halvora/brivon-clUsrBhv"' soak "$child" "$pcount" "$ccount" >"$work/daemon.out" 2>&1 || true
    status=1
    [[ -e $home/report ]] && [[ $(field written <"$home/report") == "$ccount" ]] && status=0
    fork_row "daemonising host ($pcount + $ccount)" "$status" $((pcount + ccount)) \
        "$(checkline <"$work/daemon.out")" $((SECONDS - start))
}

neighbours_fork_part
