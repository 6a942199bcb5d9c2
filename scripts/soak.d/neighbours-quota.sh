# SPDX-License-Identifier: LGPL-2.1-or-later
# Part "neighbours-quota" of scripts/soak (sourced by it): what the store's limits
# may remove when another local user plants files in the person's store, when the
# wall clock is stepped, and what a large store costs a start. A victim account
# (uid 4242) owns a history of event files (0666, as older recorders left them)
# and records through the test child; another account (nobody) plants sparse,
# foreign and hard-linked files; the clock steps with libfaketime (the boot clock
# stays real, as in a real step).
#
# Columns: the victim's event files of the history before, how many of them the
# limits should remove (the one day past the age limit), how many went beyond
# that (lost: must be 0), the files of the victim the other account changed or
# linked, seconds of the victim's runs, and the verdict.

quota_victim="setpriv --reuid=4242 --regid=4242 --clear-groups"
quota_nsrun=$top/tests/harness/nsrun
quota_faketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -1)
quota_table=()
# The victim reaches its home under the soak's scratch directory.
chmod o+x "$work"
quota_old=$(date -d '120 days ago' +%F)

# Makes event files as the victim: ARGS are DAYS_AGO:COUNT.
# shellcheck disable=SC2016
quota_history='
import datetime, os, sys
store, plan = sys.argv[1], sys.argv[2:]
today = datetime.date.today()
for item in plan:
    ago, count = (int(x) for x in item.split(":"))
    day = (today - datetime.timedelta(days=ago)).isoformat()
    os.makedirs(os.path.join(store, day), exist_ok=True)
    for i in range(count):
        name = "event-%s-00-%02d-%02d-%03d" % (day, (i // 60000) % 60, (i // 1000) % 60, i % 1000)
        path = os.path.join(store, day, name)
        with open(path, "w") as f:
            f.write("x" * 100)
        os.chmod(path, 0o666)
'
# Today, the six days before, one 80 days back, and one 120 days back that the
# age limit takes.
quota_plan=(0:3 1:2 2:2 3:2 4:2 5:2 6:2 80:2 120:2)

# quota_home BASE SETTINGS: a victim's home with SETTINGS ([behavior] lines).
quota_home() {
    chmod 0755 "$1"
    mkdir -p "$1/home/.halvora/brivon-clUsrBhv"
    printf '[config]\nRecorderDrainMsecs=1000\n[behavior]\n%b' "$2" >"$1/home/.halvora/tolvane.cfg"
    chown -R 4242:4242 "$1/home"
    chmod 0755 "$1/home" "$1/home/.halvora"
    chmod 01777 "$1/home/.halvora/brivon-clUsrBhv"
}

# quota_case NAME SETTINGS PLANT RUN: in a namespace of its own, the victim's home
# gets the history, PLANT (shell text, as root; "$attacker" runs a command as
# nobody, and may print "changed N") runs, then RUN ("$victim" runs a command as
# the victim, "$child" is the test child, "$store" the store, "$base" a scratch
# directory).
quota_case() {
    local name=$1 settings=$2 plant=$3 run=$4
    local base
    base=$(mktemp -d "$work/quota.XXXXXX")
    quota_home "$base" "$settings"
    local store=$base/home/.halvora/brivon-clUsrBhv
    $quota_victim /usr/bin/python3 -c "$quota_history" "$store" "${quota_plan[@]}"
    find "$store" -name 'event-*' | sort >"$base/before"
    local out
    out=$(HOME=$base/home "$quota_nsrun" --tmpfs /opt -- bash -c '
        attacker="setpriv --reuid=65534 --regid=65534 --clear-groups"
        victim="'"$quota_victim"'"
        child=$1 store=$2 faketime=$3 base=$4
        '"$plant"'
        start=$(date +%s.%N)
        '"$run"'
        echo "seconds $(echo "$(date +%s.%N) - $start" | bc)"
    ' quota "$child" "$store" "$quota_faketime" "$base" 2>&1) || true
    local before expected lost=0 f
    before=$(wc -l <"$base/before")
    expected=$(grep -c "/$quota_old/" "$base/before" || true)
    while read -r f; do
        [[ -e $f || $f == */$quota_old/* ]] || lost=$((lost + 1))
    done <"$base/before"
    local verdict=ok
    ((lost == 0)) || verdict=LOST
    grep -q '^run failed' <<<"$out" && verdict="$verdict, a victim's run FAILED"
    [[ -e $store/$quota_old ]] && verdict="$verdict, old day kept"
    # A clock case proves its step by the day it wrote 1000 days ahead.
    [[ $name != clock* || -d $store/$(date -d '+1000 days' +%F) ]] || verdict="$verdict, clock NOT stepped"
    quota_table+=("$(printf '%-46s %6s %8s %5s %7s %8s  %s' "$name" "$before" "$expected" "$lost" \
        "$(sed -n 's/^changed //p' <<<"$out" | tail -1)" \
        "$(sed -n 's/^seconds //p' <<<"$out" | tail -1)" "$verdict")")
    echo "soak: $name done" >&2
    rm -rf "$base"
}

# At most 2,000 events of 100 bytes (8 MiB on disk): within the 16 MiB limit of the
# planted cases, so that what goes beyond the old day is the planted files' doing.
quota_events=$(n 2000)
quota_record='$victim "$child" record '"$quota_events"' 100 >/dev/null || echo "run failed"'
# The clock is faked inside the victim's process (after setpriv): libfaketime's
# shared state made by root would not open as the victim.
quota_fake='$victim env LD_PRELOAD="$faketime" FAKETIME_TIMESTAMP_FILE="$base/clock" FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1'

quota_case "sparse 1 TiB victim file, 64 MiB foreign file" 'MaxStoreMiB=16\n' '
    chmod 0777 "$store/$(date -d yesterday +%F)"
    $attacker truncate -s 1T "$(ls "$store/$(date +%F)"/event-* | head -1)"
    $attacker sh -c "head -c 67108864 /dev/urandom > $store/$(date -d yesterday +%F)/event-planted"
    echo "changed 1"' "$quota_record"

quota_case "hard-linked events, one of 32 MiB" 'MaxStoreMiB=16\n' '
    big=$store/$(date -d yesterday +%F)/event-$(date -d yesterday +%F)-23-59-59-999
    $victim sh -c "head -c 33554432 /dev/urandom > $big; chmod 0666 $big"
    mkdir -p "$base/loot"; chown 65534:65534 "$base/loot"; n=0
    for f in "$store"/*/event-*; do $attacker ln "$f" "$base/loot/$n" && n=$((n + 1)); done
    echo "changed $n"' "$quota_record"

# The clock cases raise the size limit, so that only the ages decide what goes.
quota_case "clock +1000d at start, then right again" 'MaxStoreMiB=65536\n' '' '
    echo +1000d >"$base/clock"
    '"$quota_fake"' "$child" record '"$quota_events"' 100 >/dev/null || echo "run failed"
    echo +0d >"$base/clock"
    '"$quota_record"'
    '"$quota_record"

quota_case "clock step +1000d and back while running" 'MaxStoreMiB=65536\n' '' '
    echo +0d >"$base/clock"
    $victim "$child" record 1 100 >/dev/null
    '"$quota_fake"' "$child" record-forever 100 >/dev/null &
    host=$!
    sleep 1; echo +1000d >"$base/clock"; sleep 1; echo +0d >"$base/clock"; sleep 1
    kill "$host"; wait "$host" || true'

# A host's start against a store of 1,000,000 files over 90 days (divided by the
# scale) and against one of 20: seconds until getInterface() returned (the child
# prints its common-info line), and seconds of `brivon-behavior status`. The
# first start walks the store once, later ones read the ledger.
brivon_build "$dir" "$soak_jobs" --target brivon-behavior >/dev/null
quota_tool=$top/$dir/tools/brivon-behavior/brivon-behavior
quota_start_case() {
    local name=$1 files=$2
    local base
    base=$(mktemp -d "$work/quota.XXXXXX")
    quota_home "$base" 'MaxStoreMiB=65536\n'
    local plan=() d
    for ((d = 0; d < 90; d++)); do plan+=("$d:$(((files + 89) / 90))"); done
    $quota_victim /usr/bin/python3 -c "$quota_history" "$base/home/.halvora/brivon-clUsrBhv" "${plan[@]}"
    local starts=() statuses=() i
    for i in 1 2 3; do
        starts+=("$(HOME=$base/home "$quota_nsrun" --tmpfs /opt -- bash -c '
            start=$(date +%s.%N)
            '"$quota_victim"' "$1" record 1 100 | while read -r line; do
                if [[ $line == common* ]]; then echo "$(date +%s.%N) - $start" | bc; fi
            done' quota "$child")")
        statuses+=("$(HOME=$base/home "$quota_nsrun" --tmpfs /opt -- bash -c '
            start=$(date +%s.%N); '"$quota_victim"' "$1" status >/dev/null
            echo "$(date +%s.%N) - $start" | bc' quota "$quota_tool")")
    done
    quota_table+=("$(printf '%-46s %8s files; start %s (walks), %s, %s s; status %s, %s, %s s' \
        "$name" "$(find "$base/home/.halvora/brivon-clUsrBhv" -name 'event-*' | wc -l)" \
        "${starts[@]}" "${statuses[@]}")")
    echo "soak: $name done" >&2
    rm -rf "$base"
}
quota_table+=("")
quota_start_case "store of 20 files, a host's start" 20
quota_start_case "store of 1,000,000 files (/scale), a host's start" "$(n 1000000)"

printf '%-46s %6s %8s %5s %7s %8s  %s\n' case before expected lost changed seconds verdict
printf '%s\n' "${quota_table[@]}"
