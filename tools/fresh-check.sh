#!/usr/bin/env bash
# make fresh-check: the README's two commands as a newcomer runs them, on a brand-new Debian 12.
#
# Builds a new Debian 12 root with debootstrap from the Debian mirror this machine's apt already
# uses, clones this checkout's HEAD into it, and there runs `make test`, then `make run` under
# Xvfb until the window shows, and closes the window. Prints what was installed and how long
# each step took; the logs and a screenshot stay in build/fresh-check/. Needs root.
# RUNS=n (make fresh-check RUNS=10) runs make test n times in all, and fails unless every one
# passes: a test that fails once in a few runs shows there.
#
# Everything runs in a mount and PID namespace of its own: what it mounts is invisible outside
# and goes with it, and every process started in the new root ends with it, however the script
# ends. The root itself is removed on every exit path.
set -euo pipefail
export LC_ALL=C  # a decimal point in $EPOCHREALTIME

suite=bookworm  # Debian 12
repo=$(cd "$(dirname "$0")/.." && pwd)

fail() {
    echo "fresh-check: $*" >&2
    exit 1
}
# Microseconds since the epoch, and seconds since such a moment, to a tenth.
now() { echo "${EPOCHREALTIME/./}"; }
since() {
    local d=$((($(now) - $1) / 100000))
    echo "$((d / 10)).$((d % 10))"
}
step_started=0
step() {
    step_started=$(now)
    printf '\n== %s\n' "$*"
}
took() { echo "   $1 took $(since "$step_started") s"; }

if [ "${1:-}" != --inside ]; then
    [ "$(id -u)" -eq 0 ] || fail "must run as root (it builds a Debian root and mounts into it)"
    bash "$repo/tools/install-deps.sh" fresh
    out=$repo/build/fresh-check
    mkdir -p "$out"
    exec 9>"$out/lock"
    flock -n 9 || fail "another fresh-check is running in $out"
    if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
        echo "fresh-check: uncommitted changes are left out; it checks HEAD"
    fi
    # Removes what a run killed outright left. Nothing in it is mounted: the mounts lived in that
    # run's namespace only.
    cleanup() { rm -rf --one-file-system "$out/root"; }
    cleanup
    rm -f "$out"/*.log "$out"/*.png "$out"/*.txt
    trap cleanup EXIT
    trap 'exit 130' INT TERM
    started=$(now)
    unshare --mount --propagation private --pid --fork --kill-child -- \
        bash "$0" --inside "$out" "${JOBS:-}" "${RUNS:-1}"
    echo
    echo "fresh-check passed in $(since "$started") s"
    exit 0
fi

# Inside the namespaces, as their process 1 (which the clean-up's kill -1 relies on).
[ $$ -eq 1 ] || fail "not in a PID namespace of its own"
out=$2
jobs=$3
runs=$4
work=$out/root

mounts=()
cleanup_inside() {
    # Every other process of this PID namespace is one this script started.
    kill -TERM -1 2>/dev/null || true
    local deadline=$((SECONDS + 20)) i
    while kill -0 -1 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    kill -KILL -1 2>/dev/null || true
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount -l "${mounts[i]}" 2>/dev/null || true
    done
}
trap cleanup_inside EXIT
trap 'exit 130' INT TERM

mount_into_root() {  # type source target [options]; type "bind" binds source
    local target=$work/$3
    mkdir -p "$target"
    if [ "$1" = bind ]; then
        mount --bind "$2" "$target"
    else
        mount -t "$1" ${4:+-o "$4"} "$2" "$target"
    fi
    mounts+=("$target")
}
installed() {
    chroot "$work" dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' |
        awk '$1 == "ii" { print $2 }' | sort
}

# The mirror and suites this machine's apt is set up with, whichever format its sources are in.
sources=$(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
    awk -v s="$suite" '$2 == s || $2 == s "-updates" || $2 == s "-security"' | sort -u)
mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$sources")
[ -n "$mirror" ] || fail "no Debian $suite mirror in this machine's apt sources"

step "debootstrap: a new Debian 12 root"
# A newcomer has git, to clone, and make, to type make; all else is the project's to install.
debootstrap --include=git,make "$suite" "$work" "$mirror" >"$out/debootstrap.log" 2>&1 ||
    { tail -20 "$out/debootstrap.log"; fail "debootstrap failed (log: $out/debootstrap.log)"; }
awk '{ print "deb " $1 " " $2 " " $3 }' <<<"$sources" >"$work/etc/apt/sources.list"
# How this machine reaches its mirror (a proxy, a snapshot's old dates) holds inside too.
apt-config dump | grep -E '^Acquire::(https?::Proxy|Check-Valid-Until|Check-Date) ' \
    >"$work/etc/apt/apt.conf.d/50host-acquire" || true
cp /etc/resolv.conf "$work/etc/resolv.conf"
base=$(installed)
echo "   $(wc -l <<<"$base") packages from $mirror; apt sources: $(awk '{ print $2 }' \
    <<<"$sources" | sort -u | paste -sd ' ')"
took debootstrap

mount_into_root proc proc proc
mount_into_root sysfs sysfs sys
mount_into_root bind /dev dev
mount_into_root bind /dev/pts dev/pts
mount_into_root tmpfs shm dev/shm mode=1777

step "clone: HEAD of $repo"
clone=$work/root/lunetra
git clone --quiet --no-checkout "$repo" "$clone"
git -C "$clone" fetch --quiet "$repo" HEAD
git -C "$clone" checkout --quiet --detach FETCH_HEAD
echo "   $(git -C "$clone" log -1 --format='%h %s')"
took clone

# The plain environment of a new machine's root shell; JOBS only when the caller set it.
in_root() {
    chroot "$work" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin ${jobs:+JOBS=$jobs} "$@"
}
# Each line of a log gets the seconds since the step began, so that its phases can be timed.
stamp() {
    local line d
    while IFS= read -r line; do
        d=$(((${EPOCHREALTIME/./} - step_started) / 100000))
        printf '%5d.%d %s\n' $((d / 10)) $((d % 10)) "$line"
    done
}
at() {  # the time stamp of the first line of log $1 that matches $2
    awk -v re="$2" '$0 ~ re { print $1; found = 1; exit } END { if (!found) print "?" }' "$1"
}

step "make test"
log=$out/make-test.log
if ! in_root bash -c 'cd /root/lunetra && make test' 2>&1 | stamp >"$log"; then
    tail -60 "$log"
    fail "make test failed (log: $log)"
fi
grep -E 'tests passed|tests failed' "$log" | sed 's/^ *[0-9.]* /   /'
added=$(comm -13 <(echo "$base") <(installed))
echo "$added" >"$out/packages-added.txt"
echo "   asked for: $(sed -n 's/^ *[0-9.]* Installing: //p' "$log" | head -1)"
# shellcheck disable=SC2086  # one argument per package
megabytes=$(chroot "$work" dpkg-query -W -f='${Installed-Size}\n' $added |
    awk '{ s += $1 } END { printf "%.0f", s / 1024 }')
echo "   installed: $(wc -l <<<"$added") packages with their dependencies, $megabytes MB on disk" \
    "(list: $out/packages-added.txt)"
echo "   phases: packages until $(at "$log" 'The CXX compiler identification') s," \
    "configured at $(at "$log" 'Build files have been written') s," \
    "built at $(at "$log" '^ *[0-9.]+ Test project') s," \
    "tested at $(tail -1 "$log" | awk '{ print $1 }') s"
took "make test"

step "make run, under Xvfb"
# Xvfb picks a free display itself and names it once it accepts connections.
: >"$work/tmp/displayfd"
in_root sh -c 'exec Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>/tmp/displayfd' \
    >"$out/xvfb.log" 2>&1 &
deadline=$((SECONDS + 60))
until grep -q '^[0-9]' "$work/tmp/displayfd"; do
    [ $SECONDS -lt $deadline ] || fail "Xvfb did not start (log: $out/xvfb.log)"
    sleep 0.2
done
display=:$(head -1 "$work/tmp/displayfd")
x() { in_root DISPLAY="$display" "$@"; }
x openbox >"$out/openbox.log" 2>&1 &
deadline=$((SECONDS + 60))
until x xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ $SECONDS -lt $deadline ] || fail "openbox did not start (log: $out/openbox.log)"
    sleep 0.2
done

log=$out/make-run.log
x bash -c 'cd /root/lunetra && make run; echo $? >/tmp/make-run.status' 2>&1 | stamp >"$log" &
run=$!
wait_window() {  # title, seconds: the visible window whose title is exactly that
    local deadline=$((SECONDS + $2)) window
    while :; do
        window=$(x xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
        [ -n "$window" ] && { echo "$window"; return; }
        kill -0 $run 2>/dev/null ||
            { tail -30 "$log" >&2; fail "make run ended before \"$1\" showed (log: $log)"; }
        [ $SECONDS -lt $deadline ] || fail "no window \"$1\" within $2 s (log: $log)"
        sleep 0.5
    done
}
# No Settings.ini yet: the program asks for the headshot folder first, as on any first start.
# The release build comes before it, many minutes on a slow machine.
picker=$(wait_window "Set folder for existing headshots:" 3600)
echo "   the folder picker showed at $(since "$step_started") s (the release build included)"
mkdir -p "$work/root/Headshots"
x xdotool windowactivate --sync "$picker" key --clearmodifiers ctrl+a \
    type --clearmodifiers /root/Headshots
x xdotool key --clearmodifiers Return
window=$(wait_window "Lunetra v0.0.1" 120)
echo "   the window showed at $(since "$step_started") s"
x import -window "$window" -frame /tmp/window.png
cp "$work/tmp/window.png" "$out/window.png"
closing=$(now)
x xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
deadline=$((SECONDS + 120))
while kill -0 $run 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the program did not end within 120 s of Alt+F4"
    sleep 0.2
done
status=$(cat "$work/tmp/make-run.status" 2>/dev/null || echo "none")
[ "$status" = 0 ] || { tail -30 "$log"; fail "make run ended with status $status (log: $log)"; }
echo "   the program ended $(since "$closing") s after Alt+F4; screenshot: $out/window.png"
grep -q '^HeadshotFolder=/root/Headshots' "$clone/build/release/bin/Settings.ini" ||
    fail "Settings.ini does not hold the folder chosen at the first start"
took "make run"

if [ "$runs" -gt 1 ]; then
    step "make test, $((runs - 1)) times more"
    passed=1
    for ((run = 2; run <= runs; run++)); do
        log=$out/make-test-$run.log
        if in_root bash -c 'cd /root/lunetra && make test' >"$log" 2>&1; then
            passed=$((passed + 1))
            rm "$log"
        else
            echo "   run $run failed (log: $log):"
            sed -n '/The following tests FAILED/,/Errors while running/p' "$log" | sed 's/^/   /'
        fi
    done
    echo "   $passed of $runs runs of make test passed"
    took "$((runs - 1)) runs"
    [ "$passed" -eq "$runs" ] || fail "make test failed in $((runs - passed)) of $runs runs"
fi
