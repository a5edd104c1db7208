#!/usr/bin/env bash
# A real SMB share with a slow network under it, for the share benchmark:
#
#   bench/share/with_share.sh RTT_MS WORK_FOLDER COMMAND [ARG...]
#   bench/share/with_share.sh --check      only whether it can run here (exit 0 or 77)
#
# Starts Debian's smbd in a network namespace of its own (a private config, one share on
# WORK_FOLDER/export, a user in a private passdb), a client namespace beside it, and between the
# two a vde_switch hub and a wirefilter that delays each direction by half of RTT_MS. smbnetfs
# (FUSE, big_writes) runs with its sockets in the client namespace and mounts the share in this
# mount namespace, so every program here reaches it through the slow link. Prints the floors
# (round trip, stat, cp, cat, cmp through the mount), runs COMMAND with LUNETRA_SHARE set to the
# share's folder in the mount, LUNETRA_SHARE_EXPORT to the same folder on the server's side, and
# LUNETRA_SHARE_CUT and LUNETRA_SHARE_MEND to commands that take the server's link down and up
# (a share that vanishes), and tears everything down, also on failure.
#
# Traffic flows only between the two addresses below, inside namespaces this script makes. Every
# process it starts ends by itself within BOUND seconds even if the teardown never runs.
# Exit 77: what it needs is not there (not root, no /dev/fuse or /dev/net/tun, no network
# namespaces, a tool missing).
set -euo pipefail

BOUND=${LUNETRA_SHARE_BOUND:-1200}
SERVER=10.213.26.1
CLIENT=10.213.26.2
SHARE=photos

skip() {
    echo "skipped: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root (network namespaces, smbd on port 445, a FUSE mount)"
[ -c /dev/fuse ] || skip "no /dev/fuse"
[ -c /dev/net/tun ] || skip "no /dev/net/tun for the delaying switch's taps"
for tool in ip smbd smbpasswd smbnetfs vde_switch wirefilter ping nsenter cmp; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (bash tools/install-deps.sh share)"
done
if [ "${1:-}" = --check ]; then
    probe="lsh$$-probe"
    ip netns add "$probe" 2>/dev/null || skip "cannot make network namespaces"
    ip netns del "$probe"
    exit 0
fi

rtt=${1:?usage: with_share.sh RTT_MS WORK_FOLDER COMMAND...}
work=${2:?usage: with_share.sh RTT_MS WORK_FOLDER COMMAND...}
shift 2
[ $# -gt 0 ] || { echo "with_share.sh: no command" >&2; exit 2; }

tag="lsh$$"
ns_server="$tag-srv"
ns_client="$tag-cli"
ns_link="$tag-net"
mnt="$work/mnt"
state="$work/state"
mkdir -p "$work/export" "$mnt" "$state"
chmod 700 "$state"

command_pid=
teardown() {
    set +e
    if [ -n "$command_pid" ]; then
        kill "$command_pid" 2>/dev/null && wait "$command_pid"
    fi
    if mountpoint -q "$mnt"; then
        umount "$mnt" 2>/dev/null || umount -l "$mnt"
    fi
    for pidfile in "$state"/*.pgid; do
        [ -f "$pidfile" ] && kill -- -"$(cat "$pidfile")" 2>/dev/null
    done
    for pidfile in "$state"/smbd.pid; do
        [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
    done
    for ns in "$ns_client" "$ns_server" "$ns_link"; do
        ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null
        ip netns del "$ns" 2>/dev/null
    done
}
trap teardown EXIT
trap 'exit 130' INT TERM

ip netns add "$ns_link" 2>/dev/null || skip "cannot make network namespaces"
ip netns add "$ns_server"
ip netns add "$ns_client"
in_link() { ip netns exec "$ns_link" "$@"; }

# server eth0 <-> link:vs - br0 - tapB <wirefilter> tapA (vde hub) - br1 - link:vc <-> client eth0
ip link add eth0 netns "$ns_server" type veth peer name vs netns "$ns_link"
ip link add eth0 netns "$ns_client" type veth peer name vc netns "$ns_link"
in_link ip tuntap add tapA mode tap
in_link ip tuntap add tapB mode tap
in_link ip link add br0 type bridge
in_link ip link add br1 type bridge
in_link ip link set vs master br0
in_link ip link set tapB master br0
in_link ip link set vc master br1
in_link ip link set tapA master br1
for dev in lo vs vc tapA tapB br0 br1; do in_link ip link set "$dev" up; done
ip -n "$ns_server" addr add "$SERVER/24" dev eth0
ip -n "$ns_client" addr add "$CLIENT/24" dev eth0
for ns in "$ns_server" "$ns_client"; do
    ip -n "$ns" link set lo up
    ip -n "$ns" link set eth0 up
done
# Two hosts only: no ARP round trips to wait for in the middle of a measurement.
mac_server=$(ip -n "$ns_server" -o link show eth0 | grep -o 'link/ether [0-9a-f:]*' | cut -d' ' -f2)
mac_client=$(ip -n "$ns_client" -o link show eth0 | grep -o 'link/ether [0-9a-f:]*' | cut -d' ' -f2)
ip -n "$ns_server" neigh add "$CLIENT" lladdr "$mac_client" dev eth0 nud permanent
ip -n "$ns_client" neigh add "$SERVER" lladdr "$mac_server" dev eth0 nud permanent

# vde_switch and wirefilter stay while their standard input is open; the sleep bounds them.
in_link setsid sh -c 'echo $$ >"$1/vde.pgid"; sleep "$2" | exec vde_switch --hub --tap tapA --sock "$1/vde"' \
    vde "$state" "$BOUND" </dev/null >"$state/vde.log" 2>&1 &
for _ in $(seq 100); do [ -S "$state/vde/ctl" ] && break; sleep 0.05; done
[ -S "$state/vde/ctl" ] || { echo "vde_switch did not start:" >&2; cat "$state/vde.log" >&2; exit 1; }
half=$((rtt / 2))
in_link setsid sh -c 'echo $$ >"$1/wirefilter.pgid"; sleep "$2" | exec wirefilter -v "$1/vde:tap://tapB" -d "$3"' \
    wirefilter "$state" "$BOUND" "$half" </dev/null >"$state/wirefilter.log" 2>&1 &
in_ns() { ns=$1; shift; ip netns exec "$ns" "$@"; }
up=0
for _ in $(seq 50); do
    if in_ns "$ns_client" ping -c 1 -W 1 -q "$SERVER" >/dev/null 2>&1; then up=1; break; fi
done
[ "$up" -eq 1 ] || { echo "no link through wirefilter:" >&2; cat "$state/wirefilter.log" >&2; exit 1; }

# smbd: everything it keeps under $state, listening only on the server's own address.
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
cat >"$state/smb.conf" <<EOF
[global]
    workgroup = LUNETRA
    server role = standalone server
    interfaces = $SERVER/24
    bind interfaces only = yes
    smb ports = 445
    disable netbios = yes
    server min protocol = SMB2_10
    passdb backend = tdbsam:$state/passdb.tdb
    private dir = $state/private
    lock directory = $state/lock
    state directory = $state/lib
    cache directory = $state/cache
    pid directory = $state
    ncalrpc dir = $state/ncalrpc
    log file = $state/smbd.log
    load printers = no
    printing = bsd
    printcap name = /dev/null
    disable spoolss = yes
    usershare path =
    map to guest = never
[$SHARE]
    path = $work/export
    read only = no
    force user = root
EOF
mkdir -p "$state"/{private,lock,lib,cache,ncalrpc}
printf '%s\n%s\n' "$password" "$password" | smbpasswd -c "$state/smb.conf" -a -s root >/dev/null
in_ns "$ns_server" timeout "$BOUND" smbd --foreground --no-process-group \
    --configfile="$state/smb.conf" </dev/null >"$state/smbd.out" 2>&1 &
echo $! >"$state/smbd.pid"
listening=0
for _ in $(seq 200); do
    if in_ns "$ns_server" bash -c "exec 3<>/dev/tcp/$SERVER/445" 2>/dev/null; then
        listening=1
        break
    fi
    sleep 0.05
done
[ "$listening" -eq 1 ] || { echo "smbd did not start:" >&2; cat "$state/smbd.out" >&2; exit 1; }

# smbnetfs, its sockets in the client namespace, its mount in ours; its own HOME for its config.
home="$state/client"
mkdir -p "$home/.smb"
cat >"$home/.smb/smb.conf" <<EOF
[global]
    workgroup = LUNETRA
    client min protocol = SMB2_10
    name resolve order = host
    disable netbios = yes
EOF
cat >"$home/.smb/smbnetfs.conf" <<EOF
auth "$SERVER" "root" "$password"
EOF
chmod 600 "$home/.smb/smbnetfs.conf"
nsenter --net="/run/netns/$ns_client" env HOME="$home" setsid sh -c \
    'echo $$ >"$1/smbnetfs.pgid"; exec timeout "$2" smbnetfs "$3" -f -o big_writes,smb_query_browsers=false,use_libsecret=false,config="$4/.smb/smbnetfs.conf",log_file="$1/smbnetfs.log"' \
    smbnetfs "$state" "$BOUND" "$mnt" "$home" </dev/null >"$state/smbnetfs.out" 2>&1 &
share="$mnt/$SERVER/$SHARE"
for _ in $(seq 200); do
    mountpoint -q "$mnt" && [ -d "$share" ] && break
    sleep 0.1
done
[ -d "$share" ] || { echo "the share did not mount:" >&2; cat "$state/smbnetfs.out" >&2; exit 1; }

# The floors, through the mount.
floor="$work/floor"
mkdir -p "$floor" "$share/floor"
head -c $((10 * 1024 * 1024)) /dev/urandom >"$floor/ten.bin"
now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
rtt_measured=$(in_ns "$ns_client" ping -c 5 -i 0.2 -q "$SERVER" | sed -n 's|.*= [0-9.]*/\([0-9.]*\)/.*|\1|p')
cp "$floor/ten.bin" "$share/floor/probe.bin"
t0=$(now); stat "$share/floor/probe.bin" >/dev/null; t1=$(now)
stat_ms=$(ms "$t0" "$t1")
t0=$(now); cp "$floor/ten.bin" "$share/floor/ten.bin"; t1=$(now)
cp_ms=$(ms "$t0" "$t1")
t0=$(now); cat "$share/floor/ten.bin" >/dev/null; t1=$(now)
cat_ms=$(ms "$t0" "$t1")
t0=$(now); cmp "$share/floor/ten.bin" "$share/floor/probe.bin"; t1=$(now)
cmp_ms=$(ms "$t0" "$t1")
rm -rf "$share/floor" "$floor"
echo "the share: smbd in its own network namespace, smbnetfs (big_writes), round trip ${rtt} ms"
echo "  ping round trip                   ${rtt_measured} ms"
echo "  stat of a file                    ${stat_ms} ms"
echo "  cp of 10 MB onto the share        ${cp_ms} ms"
echo "  cat of 10 MB from the share       ${cat_ms} ms"
echo "  cmp of a 10 MB pair on the share  ${cmp_ms} ms"

LUNETRA_SHARE="$share" LUNETRA_SHARE_EXPORT="$work/export" \
    LUNETRA_SHARE_CUT="ip -n $ns_link link set vs down" \
    LUNETRA_SHARE_MEND="ip -n $ns_link link set vs up" "$@" &
command_pid=$!
# Waiting in the background lets a TERM end the command and run the teardown at once.
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
