#!/usr/bin/env bash
# Puts the licence texts and notices of everything the Windows program folder ships into its
# licenses/ folder, with the source of the Qt and libjpeg-turbo builds named exactly and the
# written offer that the LGPL asks for. Fails on a shipped file that packaging/windows/notices.txt
# gives no notice: nothing ships without one.
#
#   tools/windows-notices.sh FOLDER KIT
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$1 kit=$2
version=$(sed -n 's/^project(Lunetra VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
publisher=$(sed -n 's/^set(LUNETRA_PUBLISHER "\(.*\)")$/\1/p' cmake/WindowsProgram.cmake)
log() { echo "windows-notices: $*" >&2; }

# Each component: the file it goes in, what it is, and the Debian copyright file that lists the
# copyrights and licences of exactly the source built (the kit is the host's Qt version, the
# runtime the cross compiler's own).
declare -A title=(
    [lunetra]="Lunetra"
    [qt]="Qt $(sed -n 's/^Qt \([^ ]*\) for .*/\1/p' "$kit/lunetra-kit.txt") (qtbase)"
    [libjpeg-turbo]="libjpeg-turbo $(dpkg-query -W -f='${Version}' libjpeg62-turbo-dev)"
    [gcc-runtime]="the GCC runtime (libstdc++, libgcc) $(dpkg-query -W -f='${Version}' \
        gcc-mingw-w64-x86-64-posix-runtime)"
    [winpthreads]="mingw-w64's winpthreads $(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)"
)
declare -A file=([lunetra]=Lunetra.txt [qt]=Qt.txt [libjpeg-turbo]=libjpeg-turbo.txt
    [gcc-runtime]=GCC-runtime.txt [winpthreads]=winpthreads.txt)
declare -A copyright=([qt]=/usr/share/doc/qt6-base-dev/copyright
    [libjpeg-turbo]=/usr/share/doc/libjpeg62-turbo-dev/copyright
    [gcc-runtime]=/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
    [winpthreads]=/usr/share/doc/mingw-w64-x86-64-dev/copyright)

# Which components each shipped file needs.
declare -A needs=()
faults=0
while read -r shipped; do
    components=
    while read -r pattern list; do
        [[ -z $pattern || $pattern == \#* ]] && continue
        # shellcheck disable=SC2053
        if [[ $shipped == $pattern ]]; then
            components=$list
            break
        fi
    done <packaging/windows/notices.txt
    if [ -z "$components" ]; then
        log "$shipped ships without a notice: give it its line in packaging/windows/notices.txt"
        faults=$((faults + 1))
        continue
    fi
    for component in $components; do
        [ -n "${title[$component]:-}" ] || {
            log "packaging/windows/notices.txt names $component, which has no notice"
            faults=$((faults + 1))
        }
        needs[$component]+="$shipped "
    done
done < <(cd "$folder" && find . -type f \( -iname '*.exe' -o -iname '*.dll' \) -printf '%P\n' |
    sort)
[ "$faults" -eq 0 ] || exit 1

out=$folder/licenses
rm -rf "$out"
mkdir -p "$out"
# Windows' Notepad of older versions shows LF-only text as one line.
crlf() { sed 's/\r*$/\r/'; }

for component in "${!needs[@]}"; do
    [ "$component" = lunetra ] && continue
    source=${copyright[$component]}
    [ -f "$source" ] || { log "$source is missing: the notice of ${title[$component]}"; exit 1; }
    {
        echo "${title[$component]}, in ${needs[$component]% }."
        echo "Its copyright holders and licences, as Debian lists them for this source:"
        echo
        cat "$source"
    } | crlf >"$out/${file[$component]}"
done
# The licences those notices refer to by Debian's path, which a Windows user does not have.
grep -oh '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' "$out"/*.txt | sort -u |
    while read -r text; do
        [ -f "$text" ] || { log "$text is missing"; exit 1; }
        crlf <"$text" >"$out/$(basename "$text").txt"
    done

qt_options=$(sed -n 's/^configure options: //p' "$kit/lunetra-kit.txt")
qt_patches=$(sed -n 's/^patches: //p' "$kit/lunetra-kit.txt")
qt_patches=${qt_patches:+the patches $qt_patches of packaging/windows/qt-patches}
qt_patches=${qt_patches:-"and no patches of Lunetra's own"}
qt_debian=$(sed -n 's/^Qt \([^ ]*\) for .*/\1/p' "$kit/lunetra-kit.txt")
libjpeg_source=$(bash tools/windows-libjpeg.sh --describe | paste -sd ';' | sed 's/;/, built with /')
{
    cat packaging/windows/licence.txt
    echo
    echo "Lunetra $version for Windows ships these components, each under its own licence; the"
    echo "files named hold their copyright notices, and the licence texts they name are beside them:"
    echo
    for component in "${!needs[@]}"; do
        [ "$component" = lunetra ] && continue
        printf '  %-20s %s\n' "${file[$component]}" "${title[$component]}: ${needs[$component]% }"
    done | sort
    cat <<EOF

Qt is used under the GNU Lesser General Public License version 3 (LGPL-3.txt, with GPL-3.txt):
its DLLs may be replaced by a build of your own of the same version, and Lunetra uses them as
it uses these. The source of the builds shipped, exactly:

  Qt (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plugins): Debian's source package
    qt6-base $qt_debian, with Debian's patches (debian/patches, applied by dpkg-source -x)
    $qt_patches, cross-built with
    Debian's mingw-w64 (x86_64-w64-mingw32, posix threads), configured with:
      $qt_options
  libjpeg-turbo (in Lunetra.exe): $libjpeg_source
  The GCC runtime and winpthreads: Debian's packages gcc-mingw-w64 and mingw-w64, as named above.

Debian keeps every version of its source packages; "apt-get source qt6-base=VERSION" fetches
one. Written offer: for at least three years after you received this copy, $publisher
give anyone who asks the complete corresponding source code of Qt and of libjpeg-turbo as
shipped here, with the scripts that built them (tools/windows-kit.sh, tools/windows-libjpeg.sh),
on a medium customarily used for software interchange, for no more than the cost of making and
sending the copy. Ask the publisher of Lunetra.
EOF
} | crlf >"$out/${file[lunetra]}"
log "$(find "$out" -type f | wc -l) licence and notice files in $out"
