# Sourced by the Windows build scripts: debian_source PACKAGE VERSION APT_FOLDER INTO fetches
# Debian's source package of that version and unpacks it into INTO. apt's own configuration has
# binary packages only; a private one in APT_FOLDER, with deb-src entries for the Debian suites
# the machine already uses, fetches the source without touching the system's.
debian_source() {
    local package=$1 version=$2 apt=$3 into=$4
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" \
        "$apt/source"
    local codename f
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
    } | sort -u >"$apt/sources.list"
    if [ ! -s "$apt/sources.list" ]; then
        echo "no Debian '$codename' entry found in /etc/apt/sources.list or /etc/apt/sources.list.d/" >&2
        return 1
    fi
    apt_options=(
        -o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
        -o "APT::Sandbox::User=$(id -un)"
    )
    apt-get -q "${apt_options[@]}" update >&2
    (cd "$apt/source" && apt-get -q "${apt_options[@]}" source --download-only \
        "$package=$version") >&2
    dpkg-source -x "$apt"/source/"$package"_*.dsc "$into" >&2
}
