#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Lunetra need.
# Quick when everything is present: it only asks dpkg.
set -euo pipefail

packages=(
    cmake g++ make pkg-config ninja-build
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
    libgtest-dev libgmock-dev
    libjpeg62-turbo-dev
    xvfb xauth xdotool openbox x11-utils imagemagick e2fsprogs python3
    dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0
    librsvg2-bin desktop-file-utils appstream lintian dpkg-dev jdupes strace
)
# Extra groups: "windows" for the cross-build, "fuzz" for the fuzz targets, "fresh" for
# make fresh-check, "share" for the benchmark on an SMB share (make bench).
for group in "$@"; do
    case "$group" in
        # The cross compiler, wine, GoogleTest's sources, the unpacker of Qt's sources
        # (apt-get source needs dpkg-dev too), the installer's and the MSI's (msitools' wixl)
        # makers (CPack makes the zip), unzip for the tests, the signing tool and openssl for the
        # test's certificate, and fonts for the window tests on the offscreen platform under wine.
        windows) packages+=(g++-mingw-w64-x86-64-posix wine64 googletest xz-utils nsis nasm
                            unzip wixl osslsigncode openssl fonts-dejavu-core) ;;
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        fresh) packages+=(debootstrap debian-archive-keyring git) ;;
        # A Samba server, the FUSE client that mounts its share, the delay between them, and
        # the X client that pings the window (for Debian's own python3).
        share) packages+=(samba smbnetfs vde-switch vde-wirefilter iproute2 iputils-ping
                          python3-xlib) ;;
        *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# Installing Samba must not start the system's own smbd: the benchmark starts a private one.
if [[ " ${missing[*]} " == *" samba "* ]] && [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee /usr/sbin/policy-rc.d >/dev/null
    "${sudo[@]}" chmod 755 /usr/sbin/policy-rc.d
    trap '"${sudo[@]}" rm -f /usr/sbin/policy-rc.d' EXIT
fi
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
