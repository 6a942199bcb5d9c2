# SPDX-License-Identifier: LGPL-2.1-or-later
# Part "neighbours-readers" of scripts/soak (sourced by it): the files the recorder
# reads before it records, as another local user or an unlucky machine leaves them.
# A victim account (uid 4242) records through the test child and asks the tool's
# status; another account (nobody) plants into the shared UUID file that older
# versions made 0666; the system switch is put in place in a private namespace.
#
# Columns: seconds of the victim's recording run, its peak memory, its exit status,
# events pushed and written, whether the victim's settings then hold a UUID of the
# documented form, the size of the victim's own UUID file, and the status's
# "decided by" line.

brivon_build "$dir" "$soak_jobs" --target brivon-behavior >/dev/null
readers_tool=$top/$dir/tools/brivon-behavior/brivon-behavior
readers_nsrun=$top/tests/harness/nsrun
readers_victim="setpriv --reuid=4242 --regid=4242 --clear-groups"
readers_count=$(n 2000)
readers_table=()
# The victim's home lies below the soak's work directory: let other accounts pass.
chmod 0711 "$work"

# readers_case NAME PLANT [nsrun option...]: PLANT (shell text) runs as root inside
# the namespace before the victim; "$attacker" there runs a command as nobody.
readers_case() {
    local name=$1 plant=$2
    shift 2
    local base
    base=$(mktemp -d "$work/readers.XXXXXX")
    chmod 0755 "$base"
    mkdir "$base/home"
    chown 4242:4242 "$base/home"
    local out
    out=$(HOME=$base/home "$readers_nsrun" --tmpfs /opt "$@" -- bash -c '
        attacker="setpriv --reuid=65534 --regid=65534 --clear-groups"
        '"$plant"'
        start=$(date +%s.%N)
        rc=0
        timeout 300 '"$readers_victim"' /usr/bin/time -f "maxrss %M" "$1" record "$3" 100 2>&1 || rc=$?
        echo "rc $rc"
        echo "seconds $(echo "$(date +%s.%N) - $start" | bc)"
        timeout 60 '"$readers_victim"' "$2" status 2>&1 | sed -n "s/^decided by: /decided /p"
    ' readers "$child" "$readers_tool" "$readers_count" 2>&1) || true
    local settings=$base/home/.halvora/tolvane.cfg uuid=no
    # Only a regular file is looked into: a planted FIFO would hang the look.
    if [[ -f $settings && ! -L $settings ]] \
        && grep -Eq '^MachineEnvUuid=\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$' "$settings"; then
        uuid=yes
    fi
    local own=-
    [[ -f $base/home/.brivon/.uuid_config ]] && own=$(stat -c %s "$base/home/.brivon/.uuid_config")
    local rss decided
    rss=$(sed -n 's/.*maxrss \([0-9]*\).*/\1/p' <<<"$out" | tail -1)
    decided=$(sed -n 's/^decided //p' <<<"$out" | tail -1)
    readers_table+=("$(printf '%-44s %7.2f %7s %3s %7s %7s %5s %6s  %s' "$name" \
        "$(sed -n 's/^seconds //p' <<<"$out" | tail -1)" "$((${rss:-0} / 1024))M" \
        "$(sed -n 's/^rc //p' <<<"$out" | tail -1)" "$readers_count" \
        "$(sed -n 's/^written //p' <<<"$out" | tail -1)" "$uuid" "$own" \
        "${decided:-(no answer)}")")
    rm -rf "$base"
}

readers_shared='mkdir -p /opt/brivon/.brivon; f=/opt/brivon/.brivon/.uuid_config; : >"$f"; chmod 0666 "$f";'
readers_case "nothing planted" ""
readers_case "shared UUID file made 1 GiB sparse" "$readers_shared"' $attacker truncate -s 1G "$f"'
readers_case "shared UUID file filled with 50 MB of text" \
    "$readers_shared"' $attacker sh -c "head -c 50000000 /dev/zero | tr \"\\\\000\" A >$f"'
readers_case "~/.halvora/tolvane.cfg is a FIFO" \
    'mkdir -p "$HOME/.halvora"; mkfifo "$HOME/.halvora/tolvane.cfg"; chown -R 4242:4242 "$HOME/.halvora"'

# readers_etc_case NAME CONTENT [FIXUP]: CONTENT (printf %b) as the system file, then
# FIXUP (shell text) run in its directory.
readers_etc_case() {
    local name=$1 content=$2 fixup=${3:-}
    local etc
    etc=$(mktemp -d "$work/etc.XXXXXX")
    chmod 0755 "$etc"
    mkdir "$etc/brivon"
    printf '%b' "$content" >"$etc/brivon/usr-behavior.conf"
    [[ -z $fixup ]] || (cd "$etc/brivon" && eval "$fixup")
    readers_case "system file: $name" "" --put /etc/brivon "$etc/brivon"
    rm -rf "$etc"
}
readers_etc_case "Recording=off" '[behavior]\nRecording=off\n'
readers_etc_case "Recording=on, mode 0600" '[behavior]\nRecording=on\n' 'chmod 0600 usr-behavior.conf'
readers_etc_case "Recording=on, /etc/brivon 0700" '[behavior]\nRecording=on\n' 'chmod 0700 .'
readers_etc_case "[Behavior]" '[Behavior]\nRecording=on\n'
readers_etc_case "recording=on" '[behavior]\nrecording=on\n'
readers_etc_case "Recording=on outside a section" 'Recording=on\n'
readers_etc_case "Recording=off # ticket 4711" '[behavior]\nRecording=off # ticket 4711\n'
readers_etc_case "Recording=disable" '[behavior]\nRecording=disable\n'
readers_etc_case "Recording=never" '[behavior]\nRecording=never\n'
readers_etc_case "a FIFO" '' 'rm usr-behavior.conf; mkfifo -m 0644 usr-behavior.conf'
readers_etc_case "a link to a file that says on" '' \
    'printf "[behavior]\nRecording=on\n" >on; rm usr-behavior.conf; ln -s on usr-behavior.conf'
readers_etc_case "1 GiB sparse" '[behavior]\nRecording=on\n' 'truncate -s 1G usr-behavior.conf'

printf '%-44s %7s %7s %3s %7s %7s %5s %6s  %s\n' case seconds maxrss rc pushed written uuid own \
    "decided by"
printf '%s\n' "${readers_table[@]}"
