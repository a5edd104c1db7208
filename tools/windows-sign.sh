#!/usr/bin/env bash
# Signs Windows programs, DLLs, installers and MSIs in place with Debian's osslsigncode
# (Authenticode, SHA-256), when a certificate is given:
#   LUNETRA_SIGN_CERT              the certificate (PEM or DER, with its chain)
#   LUNETRA_SIGN_KEY               its private key
#   LUNETRA_SIGN_PASSWORD_FILE     optional: a file holding the key's password, so that it is
#                                  never on a command line
#   LUNETRA_SIGN_TIMESTAMP         optional: an RFC 3161 timestamp server's URL, so that the
#                                  signature stays valid after the certificate expires
# Without a certificate nothing is signed, and that is said.
#
#   tools/windows-sign.sh FILE...
set -euo pipefail
cert=${LUNETRA_SIGN_CERT:-} key=${LUNETRA_SIGN_KEY:-}
if [ -z "$cert" ] && [ -z "$key" ]; then
    echo "windows-sign: NOT SIGNED ($# files): set LUNETRA_SIGN_CERT and LUNETRA_SIGN_KEY to sign"
    exit 0
fi
if [ -z "$cert" ] || [ -z "$key" ]; then
    echo "windows-sign: signing needs both LUNETRA_SIGN_CERT and LUNETRA_SIGN_KEY" >&2
    exit 1
fi
options=(-certs "$cert" -key "$key" -h sha256 -n Lunetra)
[ -z "${LUNETRA_SIGN_PASSWORD_FILE:-}" ] || options+=(-readpass "$LUNETRA_SIGN_PASSWORD_FILE")
[ -z "${LUNETRA_SIGN_TIMESTAMP:-}" ] || options+=(-ts "$LUNETRA_SIGN_TIMESTAMP")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in "$@"; do
    if ! osslsigncode sign "${options[@]}" -in "$file" -out "$work/signed" >"$work/log" 2>&1; then
        cat "$work/log" >&2
        echo "windows-sign: $file could not be signed" >&2
        exit 1
    fi
    mv "$work/signed" "$file"
done
echo "windows-sign: signed $# files with $(basename "$cert")${LUNETRA_SIGN_TIMESTAMP:+, timestamped}"
