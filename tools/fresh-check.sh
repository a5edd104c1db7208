#!/usr/bin/env bash
# make fresh-check: the README's two commands as a newcomer runs them, on a brand-new Debian 12.
#
# Builds a new Debian 12 root with debootstrap from the Debian mirror this machine's apt already
# uses, clones this checkout's HEAD into it, and there runs `make test`, then `make run` under
# Xvfb until the window shows, and closes the window. Then `make package`, and the package is
# installed with `apt-get install ./lunetra_<version>_amd64.deb` into a copy of the new root as
# debootstrap left it (none of the build's packages in it): a user made there starts Lunetra
# with the command of its menu entry, answers the first start's questions, and the window
# shows; Settings.ini has to be in the user's ~/.config/Lunetra, not in /usr/bin, and a second
# start goes straight to the window. `apt-get remove` and `dpkg --purge` then have to leave
# nothing of the package but the user's settings. Prints what was installed and how long each
# step took; the logs and the screenshots stay in build/fresh-check/. Needs root.
# RUNS=n (make fresh-check RUNS=10) runs make test n times in all, and fails unless every one
# passes: a test that fails once in a few runs shows there.
#
# Everything runs in a mount and PID namespace of its own: what it mounts is invisible outside
# and goes with it, and every process started in the new root ends with it, however the script
# ends. The roots themselves are removed on every exit path.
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
    cleanup() { rm -rf --one-file-system "$out/root" "$out/plain-root"; }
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
plain=$out/plain-root  # the new root as debootstrap left it, for the package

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

mount_into() {  # root type source target [options]; type "bind" binds source
    local target=$1/$4
    mkdir -p "$target"
    if [ "$2" = bind ]; then
        mount --bind "$3" "$target"
    else
        mount -t "$2" ${5:+-o "$5"} "$3" "$target"
    fi
    mounts+=("$target")
}
mount_into_root() { mount_into "$work" "$@"; }
mount_system() {  # root: what a running Debian has mounted
    mount_into "$1" proc proc proc
    mount_into "$1" sysfs sysfs sys
    mount_into "$1" bind /dev dev
    mount_into "$1" bind /dev/pts dev/pts
    mount_into "$1" tmpfs shm dev/shm mode=1777
}
installed() {  # [root]
    chroot "${1:-$work}" dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' |
        awk '$1 == "ii" { print $2 }' | sort
}
megabytes() {  # root package...: what they take on disk
    local root=$1
    shift
    [ $# -gt 0 ] || { echo 0; return; }
    chroot "$root" dpkg-query -W -f='${Installed-Size}\n' "$@" |
        awk '{ s += $1 } END { printf "%.0f", s / 1024 }'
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
# The package is installed where nothing of the build is: a machine that only wants Lunetra.
cp -a --reflink=auto "$work" "$plain"
took debootstrap

mount_system "$work"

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
echo "   installed: $(wc -l <<<"$added") packages with their dependencies," \
    "$(megabytes "$work" $added) MB on disk" \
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
running="make run"
x bash -c 'cd /root/lunetra && make run; echo $? >/tmp/make-run.status' 2>&1 | stamp >"$log" &
run=$!
# title, seconds: the visible window whose title is exactly that, or one of "a|b|c"; the run in
# $run, named $running, logs to $log.
wait_window() {
    local deadline=$((SECONDS + $2)) window
    while :; do
        window=$(x xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -1 || true)
        [ -n "$window" ] && { echo "$window"; return; }
        kill -0 $run 2>/dev/null ||
            { tail -30 "$log" >&2; fail "$running ended before \"$1\" showed (log: $log)"; }
        [ $SECONDS -lt $deadline ] || fail "no window \"$1\" within $2 s (log: $log)"
        sleep 0.5
    done
}
title() { x xdotool getwindowname "$1"; }
# The window shows while start-up looks at its folders, and the picker comes over it: a window
# under a modal dialog takes no Alt+F4, so closing waits until the picker has gone.
wait_gone() {
    local deadline=$((SECONDS + $2))
    while [ -n "$(x xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -1 || true)" ]; do
        [ $SECONDS -lt $deadline ] || fail "\"$1\" still showed $2 s after it was answered"
        sleep 0.2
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
wait_gone "Set folder for existing headshots:" 60
echo "   the window showed at $(since "$step_started") s"
x import -window "$window" -frame /tmp/window.png
cp "$work/tmp/window.png" "$out/window.png"
close_window() {  # window: Alt+F4, then the end of the run, within 120 s
    closing=$(now)
    x xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4
    local deadline=$((SECONDS + 120)) again=$((SECONDS + 10))
    while kill -0 $run 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "$running did not end within 120 s of Alt+F4"
        # A window takes no Alt+F4 while the picker's modal loop is still ending, as a person
        # finds who presses it at that very moment: pressed again, and said so.
        if [ $SECONDS -ge $again ] && [ -n "$(x xdotool search --onlyvisible --name "^Lunetra v" 2>/dev/null | head -1 || true)" ]; then
            echo "   the window was still open 10 s after Alt+F4: pressed again"
            x xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4 || true
            again=$((SECONDS + 10))
        fi
        sleep 0.2
    done
}
close_window "$window"
status=$(cat "$work/tmp/make-run.status" 2>/dev/null || echo "none")
[ "$status" = 0 ] || { tail -30 "$log"; fail "make run ended with status $status (log: $log)"; }
echo "   the program ended $(since "$closing") s after Alt+F4; screenshot: $out/window.png"
grep -q '^HeadshotFolder=/root/Headshots' "$clone/build/release/bin/Settings.ini" ||
    fail "Settings.ini does not hold the folder chosen at the first start"
took "make run"

step "make package"
log=$out/make-package.log
if ! in_root bash -c 'cd /root/lunetra && make package' 2>&1 | stamp >"$log"; then
    tail -40 "$log"
    fail "make package failed (log: $log)"
fi
debs=("$clone"/build/release/lunetra_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] ||
    fail "make package made no single build/release/lunetra_*_amd64.deb (log: $log)"
deb=$(basename "${debs[0]}")
echo "   build/release/$deb, $(($(stat -c %s "${debs[0]}") / 1024)) kB;" \
    "Depends: $(dpkg-deb -f "${debs[0]}" Depends)"
took "make package"

# The package goes into the copy of the new root made before anything was built: its own
# dependencies, and nothing else, have to bring what Lunetra needs. The X server and the
# window manager stay in the build's root; their socket is shared. So is apt's cache of
# downloaded packages, which only saves fetching them again.
mount_system "$plain"
mount_into "$plain" bind "$work/tmp/.X11-unix" tmp/.X11-unix
mount_into "$plain" bind "$work/var/cache/apt/archives" var/cache/apt/archives
in_plain() {
    chroot "$plain" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

step "apt-get install ./$deb, in a copy of the new root without the build"
install -m 0644 "${debs[0]}" "$plain/tmp/$deb"
log=$out/package-install.log
before=$(installed "$plain")
if ! in_plain DEBIAN_FRONTEND=noninteractive sh -c \
    'apt-get update -q && cd /tmp && apt-get install -y -q "./$1"' sh "$deb" 2>&1 |
    stamp >"$log"; then
    tail -30 "$log"
    fail "apt-get install ./$deb failed (log: $log)"
fi
added=$(comm -13 <(echo "$before") <(installed "$plain"))
grep -qx lunetra <<<"$added" || fail "lunetra is not installed after apt-get install (log: $log)"
echo "$added" >"$out/package-added.txt"
# shellcheck disable=SC2086  # one argument per package
echo "   installed: lunetra and $(($(wc -l <<<"$added") - 1)) packages it needs," \
    "$(megabytes "$plain" $added) MB on disk (list: $out/package-added.txt)"
echo "   phases: lists updated at $(at "$log" '^ *[0-9.]+ Reading package lists') s," \
    "installed at $(tail -1 "$log" | awk '{ print $1 }') s"
took "apt-get install"

step "lunetra as its menu entry starts it, as a user"
entry=/usr/share/applications/org.lunetra.Lunetra.desktop
[ -f "$plain$entry" ] || fail "the package installs no $entry"
exec_line=$(sed -n 's/^Exec=//p' "$plain$entry" | head -1)
# The file code stands for the file the menu opens with it, none here.
command_line=$(sed -E 's/(^| )%[fFuU]( |$)/ /g; s/^ +| +$//g' <<<"$exec_line")
case $command_line in
    *[\"\'\\\$\`%]*) fail "the Exec line \"$exec_line\" needs more than dropping %f" ;;
esac
read -r -a command <<<"$command_line"
[ ${#command[@]} -gt 0 ] || fail "$entry has no Exec line"
user=alex
in_plain useradd --create-home --shell /bin/bash "$user"
uid=$(in_plain id -u "$user")
gid=$(in_plain id -g "$user")
home=/home/$user
# What a login makes for the user's session.
install -d -m 0700 -o "$uid" -g "$gid" "$plain/run/user/$uid"
as_user() {
    chroot --userspec="$uid:$gid" --groups="$gid" "$plain" /usr/bin/env -i HOME="$home" \
        USER="$user" LOGNAME="$user" SHELL=/bin/bash LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/bin:/usr/bin:/bin:/usr/games XDG_RUNTIME_DIR="/run/user/$uid" \
        DISPLAY="$display" "$@"
}
found=$(as_user sh -c 'command -v "$1"' sh "${command[0]}") ||
    fail "\"${command[0]}\" is not on the user's PATH"
echo "   Exec=$exec_line: $found as $user (uid $uid), from $home"
as_user mkdir "$home/Headshots"
settings_file=$home/.config/Lunetra/Settings.ini
start_as_user() {  # log: the menu entry's command, from the user's home
    log=$1
    rm -f "$out/user-run.status"
    {
        local status=0
        as_user sh -c 'cd && exec "$@"' sh "${command[@]}" || status=$?
        echo $status >"$out/user-run.status"
    } 2>&1 | stamp >"$log" &
    run=$!
    running="${command[*]}"
}
ended_well() {
    local status
    status=$(cat "$out/user-run.status" 2>/dev/null || echo none)
    [ "$status" = 0 ] || { tail -30 "$log"; fail "$running ended with status $status (log: $log)"; }
}

start_as_user "$out/user-first-run.log"
# The program's folder takes no Settings.ini: the first start may say where they are kept
# instead, and then asks for the headshot folder.
shown=$(wait_window "Lunetra|Set folder for existing headshots:" 60)
if [ "$(title "$shown")" = Lunetra ]; then
    echo "   the message about the settings' folder showed at $(since "$step_started") s"
    x xdotool windowactivate --sync "$shown" key --clearmodifiers Return
    shown=$(wait_window "Set folder for existing headshots:" 60)
fi
echo "   the folder picker showed at $(since "$step_started") s"
x xdotool windowactivate --sync "$shown" key --clearmodifiers ctrl+a \
    type --clearmodifiers "$home/Headshots"
x xdotool key --clearmodifiers Return
window=$(wait_window "Lunetra v0.0.1" 60)
wait_gone "Set folder for existing headshots:" 60
echo "   the window showed at $(since "$step_started") s"
x import -window "$window" -frame /tmp/installed-window.png
cp "$work/tmp/installed-window.png" "$out/installed-window.png"
close_window "$window"
ended_well
echo "   it ended $(since "$closing") s after Alt+F4, with status 0;" \
    "screenshot: $out/installed-window.png"
[ ! -e "$plain/usr/bin/Settings.ini" ] || fail "Settings.ini was written into /usr/bin"
# Its lines end in CR LF.
tr -d '\r' <"$plain$settings_file" 2>/dev/null | grep -qx "HeadshotFolder=$home/Headshots" ||
    fail "$settings_file does not hold the folder chosen at the first start"
[ "$(stat -c %u "$plain$settings_file")" = "$uid" ] || fail "$settings_file is not the user's"
echo "   the settings are in $settings_file"

# The second start reads them from there: straight to the window, nothing asked.
start_as_user "$out/user-second-run.log"
started_again=$(now)
shown=$(wait_window "Lunetra|Set folder for existing headshots:|Lunetra v0.0.1" 60)
[ "$(title "$shown")" = "Lunetra v0.0.1" ] ||
    fail "the second start showed \"$(title "$shown")\" before its window"
echo "   the second start showed the window in $(since "$started_again") s, nothing asked"
close_window "$shown"
ended_well
took "the installed lunetra"

step "apt-get remove lunetra, then dpkg --purge"
log=$out/package-remove.log
in_plain dpkg-query -L lunetra >"$out/package-files.txt"
settings_sum=$(sha256sum <"$plain$settings_file")
in_plain DEBIAN_FRONTEND=noninteractive apt-get remove -y -q lunetra >"$log" 2>&1 ||
    { tail -20 "$log"; fail "apt-get remove lunetra failed (log: $log)"; }
removed_in=$(since "$step_started")
# What the package installed that is still there, apart from folders other packages hold too.
left=()
while IFS= read -r path; do
    [ "$path" = /. ] && continue
    [ -e "$plain$path" ] || [ -L "$plain$path" ] || continue
    if [ -d "$plain$path" ] && [ ! -L "$plain$path" ] && in_plain dpkg-query -S "$path" \
        >/dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done <"$out/package-files.txt"
[ ${#left[@]} -eq 0 ] || fail "left after apt-get remove: ${left[*]}"
status_of_lunetra() {  # dpkg's status letters, none once it has forgotten the package
    in_plain dpkg-query -W -f='${db:Status-Abbrev}' lunetra 2>/dev/null | tr -d ' ' || true
}
after_remove=$(status_of_lunetra)
# With no configuration files dpkg forgets the package on removal, and apt, which has it from
# no archive, then knows no such package to purge: dpkg purges what may be left.
in_plain dpkg --purge lunetra >>"$log" 2>&1 ||
    { tail -20 "$log"; fail "dpkg --purge lunetra failed (log: $log)"; }
state=$(status_of_lunetra)
[ -z "$state" ] || [ "${state:0:1}" = u ] || fail "dpkg still knows lunetra as \"$state\""
# Nor anything else of that name, such as dpkg's own records of it, outside the user's home.
named=$(find "$plain" -xdev \( -path "$plain/home" -o -path "$plain/tmp" -o -path "$plain/proc" \
    -o -path "$plain/sys" -o -path "$plain/dev" -o -path "$plain/run" \) -prune -o \
    -iname '*lunetra*' -print | sed "s|^$plain||")
[ -z "$named" ] || fail "left after dpkg --purge: $(paste -sd ' ' <<<"$named")"
[ "$(sha256sum <"$plain$settings_file")" = "$settings_sum" ] ||
    fail "removing the package changed or removed $settings_file"
echo "   $(grep -vcx /. "$out/package-files.txt") paths installed (list: $out/package-files.txt)," \
    "none left after remove (in $removed_in s; dpkg status then: ${after_remove:-none})" \
    "and purge; $settings_file kept"
took "remove and purge"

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
