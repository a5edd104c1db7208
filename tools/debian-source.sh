#!/usr/bin/env bash
# Fetches and unpacks one Debian source package, for the Windows builds of what Lunetra uses
# (Qt for the kit, libjpeg for the tests), without touching the system's apt configuration.
#
#   tools/debian-source.sh PACKAGE=VERSION WORK DEST
#
# WORK holds apt's private state and the download; DEST receives the unpacked source.
set -euo pipefail
package=$1 work=$2 dest=$3
log() { echo "debian-source: $*" >&2; }
name=${package%%=*}

mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$work/source"

# apt's own configuration has binary packages only; a private one, with deb-src entries for the
# Debian suites the machine already uses, fetches the source without touching the system's.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
{
    # One-line style: "deb [options] URI suite components".
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '
            $1 == "deb" {
                i = 2
                if ($2 ~ /^\[/) { while ($i !~ /\]$/ && i < NF) i++; i++ }
                suite = $(i + 1)
                if (suite == codename || index(suite, codename "-") == 1) { $1 = "deb-src"; print }
            }' "$f"
    done
    # deb822 style: stanzas with Types, URIs, Suites, Components and Signed-By fields.
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '
            function flush(   n, s, m, u, i, j, opt) {
                if (enabled && (" " types " ") ~ / deb /) {
                    n = split(suites, s, " "); m = split(uris, u, " ")
                    opt = signed != "" ? "[signed-by=" signed "] " : ""
                    for (i = 1; i <= n; i++)
                        if (s[i] == codename || index(s[i], codename "-") == 1)
                            for (j = 1; j <= m; j++) print "deb-src " opt u[j] " " s[i] " " comps
                }
                types = uris = suites = comps = signed = ""; enabled = 1
            }
            BEGIN { enabled = 1 }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            /^[ \t]/ { next }
            {
                k = tolower(substr($0, 1, index($0, ":") - 1)); v = substr($0, index($0, ":") + 1)
                gsub(/^[ \t]+|[ \t]+$/, "", v)
                if (k == "types") types = v; else if (k == "uris") uris = v
                else if (k == "suites") suites = v; else if (k == "components") comps = v
                else if (k == "signed-by") signed = v
                else if (k == "enabled") enabled = tolower(v) != "no"
            }
            END { flush() }' "$f"
    done
} | sort -u >"$work/sources.list"
if [ ! -s "$work/sources.list" ]; then
    log "no Debian '$codename' entry found in /etc/apt/sources.list or /etc/apt/sources.list.d/"
    exit 1
fi
apt_options=(
    -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
    -o "APT::Sandbox::User=$(id -un)"
)
apt-get -q "${apt_options[@]}" update >&2
(cd "$work/source" && apt-get -q "${apt_options[@]}" source --download-only "$package") >&2
dpkg-source -x "$work"/source/"$name"_*.dsc "$dest" >&2
