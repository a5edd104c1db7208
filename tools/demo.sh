#!/usr/bin/env bash
# `make demo`: a ready-to-try pair of folders and a copy of Lunetra set up to use them.
#   tools/demo.sh PROGRAM [PHOTO_GENERATOR]
# Makes, in a new temporary folder: "Headshots" (the old portraits), "New photos" (a dozen new
# ones: some replace a headshot, some are byte for byte the same as theirs, some are new; a few
# stored turned with an EXIF orientation), and "Program" with a copy of Lunetra and a
# Settings.ini pointing at both. Then starts that copy. Nothing outside the new folder changes.
set -euo pipefail

program=${1:?usage: tools/demo.sh PROGRAM [PHOTO_GENERATOR]}
generator=${2:-$(dirname "$program")/../tools/lunetra_demo_photos}
for file in "$program" "$generator"; do
    if [ ! -x "$file" ]; then
        echo "demo: $file is missing; build it first (make demo does)" >&2
        exit 1
    fi
done

demo=$(mktemp -d "${TMPDIR:-/tmp}/lunetra-demo.XXXXXX")
headshots="$demo/Headshots"
photos="$demo/New photos"
mkdir -p "$headshots" "$photos" "$demo/Program"
# The photos are painted without a screen.
QT_QPA_PLATFORM=offscreen "$generator" demo "$headshots" "$photos"
cp "$program" "$demo/Program/lunetra"
# Settings.ini as Lunetra writes it: CR LF between the lines.
printf '[Main]\r\nHeadshotFolder=%s\r\nLastFolder=%s\r\nAskOnDelete=-1' "$headshots" "$photos" \
    > "$demo/Program/Settings.ini"

cat <<TEXT
Demo folders in $demo:
  Headshots   $(ls "$headshots" | wc -l) old portraits
  New photos  $(ls "$photos" | wc -l) new photos; select one to see it beside its headshot
Try: click a photo, "<< Replace Image", the Delete key, "Remove Identical Files".
Everything stays inside that folder; remove it when done.
TEXT

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "demo: no display to show the window on; start $demo/Program/lunetra on a desktop" >&2
    exit 1
fi
exec "$demo/Program/lunetra"
