# SPDX-License-Identifier: LGPL-2.1-or-later
# The store beside another local user (uid 65534, as root only) and a wrong clock:
# planted names, day directories of someone else's, writes by the other user into
# the victim's files, two recorders in separate process-id namespaces sharing one
# home, a host with umask 000, a clock 1000 days ahead for one start.
# Sourced by scripts/soak; uses its helpers (n, run_in, $child, $work, $ns).
# Columns: pushed, written, dropped (teardown/write error/unsafe directory), the
# victim's files the other user changed, seconds, what was checked.

nb_rows=()
nb_row() { nb_rows+=("$(printf '%-46s %8s %8s %14s %8s %6s  %s' "$@")"); }
nb_other=(setpriv --reuid 65534 --regid 65534 --clear-groups)

# The victim's files of the store (not the other user's own), each with a digest;
# one that has grown beyond 64 MiB (a sparse 1 TiB, say) by its size, as reading it
# would take hours.
nb_digests() {
    find "$1" -type f -not -path '*/.staging/*' -not -user 65534 \
        \( -size -64M -exec md5sum {} + -o -printf 'large %s %p\n' \) 2>/dev/null | sort
}

# The other user tries to change every file of the victim's store; prints how many changed.
nb_tamper() {
    local store=$1 before after changed=0 f
    before=$(nb_digests "$store")
    find "$store" -type f -not -path '*/.staging/*' -print0 2>/dev/null | while IFS= read -r -d '' f; do
        "${nb_other[@]}" sh -c 'echo forged >>"$1"; truncate -s 1T "$1"' sh "$f" 2>/dev/null || true
    done
    after=$(nb_digests "$store")
    changed=$(diff <(echo "$before") <(echo "$after") | grep -c '^>' || true)
    echo "$changed"
}

# nb_case NAME SETUP COUNT: pushes COUNT events after SETUP (shell text, in the
# namespace), then lets the other user tamper with the store.
nb_case() {
    local name=$1 setup=$2 count=$3 home=$work/nb-$RANDOM$RANDOM start=$SECONDS all out store
    mkdir -p "$home"
    store=$home/.halvora/brivon-clUsrBhv
    all=$(run_in "$home" "$setup" push-many "$count" 4 nb)
    out=$(counters <<<"$all")
    local changed=0
    if [[ $EUID -eq 0 ]]; then
        chmod 0755 "$home"
        changed=$(nb_tamper "$store")
    fi
    nb_row "$name" "$(field pushed <<<"$out")" "$(field written <<<"$out")" \
        "$(field teardown <<<"$out")/$(field writeerror <<<"$out")/$(field unsafe <<<"$out")" \
        "$changed" $((SECONDS - start)) "$(checkline <<<"$all" | check_text | cut -d' ' -f1-8)"
}

nb_store='s="$HOME/.halvora/brivon-clUsrBhv"; mkdir -p "$s"; chmod 1777 "$s"'
nb_case "plain store, then the other user tampers" "" "$(n 20000)"
if [[ $EUID -eq 0 ]]; then
    nb_case "2000 planted .partial-<pid>-<n> names" \
        "$nb_store; for i in \$(seq 0 1999); do touch \"\$s/.partial-\$\$-\$i\" \"\$s/.partial-\$((\$\$+1))-\$i\"; done; chown 65534 \"\$s\"/.partial-*" \
        "$(n 20000)"
    nb_case "400 future day directories of the other user" \
        "$nb_store; for i in \$(seq 0 399); do d=\"\$s/\$(date -d \"+\$i days\" +%F)\"; mkdir \"\$d\"; touch \"\$d/theirs\"; chown -R 65534 \"\$d\"; done" \
        "$(n 20000)"
    nb_case "today's day directory is the other user's" \
        "$nb_store; d=\"\$s/\$(date +%F)\"; mkdir \"\$d\"; touch \"\$d/theirs\"; chown -R 65534 \"\$d\"; chmod 0777 \"\$d\"" \
        "$(n 20000)"
    nb_case "the other user's .staging planted first" \
        "$nb_store; mkdir -m 0777 \"\$s/.staging\"; chown 65534 \"\$s/.staging\"" "$(n 20000)"
fi
nb_case "host with umask 000" "umask 000" "$(n 20000)"

# Two recorders in separate process-id namespaces (their process ids collide) sharing one home.
home=$work/nb-pidns
mkdir -p "$home"
start=$SECONDS
for side in a b; do
    HOME=$home "${ns[@]}" --pid --fork bash -c 'mount -t tmpfs soak-opt /opt; "$1" push-many "$2" 8 "$3"' \
        soak "$child" "$(n 100000)" "$side" >"$work/nb-$side.out" &
done
wait
check=$(run_in "$home" "" prepare | checkline)
nb_sum() { echo $(($(counters <"$work/nb-a.out" | field "$1") + $(counters <"$work/nb-b.out" | field "$1"))); }
nb_row "two recorders, two pid namespaces, one home" "$(nb_sum pushed)" "$(nb_sum written)" \
    "$(nb_sum teardown)/$(nb_sum writeerror)/$(nb_sum unsafe)" - $((SECONDS - start)) "$(check_text <<<"$check" | cut -d' ' -f1-8)"

# One start with the clock 1000 days ahead, then the right clock: the later events
# are named by the right time.
if command -v faketime >/dev/null; then
    home=$work/nb-clock
    mkdir -p "$home"
    start=$SECONDS
    HOME=$home FAKETIME=+1000d FAKETIME_DONT_FAKE_MONOTONIC=1 "${ns[@]}" faketime -f +1000d \
        bash -c 'mount -t tmpfs soak-opt /opt; "$1" push-many 100 2 ahead' soak "$child" >/dev/null
    all=$(run_in "$home" "" push-many "$(n 1000)" 2 right)
    out=$(counters <<<"$all")
    today=$(find "$home/.halvora/brivon-clUsrBhv/$(date +%F)" -name 'event-*' 2>/dev/null | wc -l)
    nb_row "clock +1000d for one start, then right" "$(field pushed <<<"$out")" "$(field written <<<"$out")" \
        "$(field teardown <<<"$out")/$(field writeerror <<<"$out")/$(field unsafe <<<"$out")" - \
        $((SECONDS - start)) "named today: $today"
fi

printf '%-46s %8s %8s %14s %8s %6s  %s\n' case pushed written "dropped t/w/u" changed secs check
printf '%s\n' "${nb_rows[@]}"
