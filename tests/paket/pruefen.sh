#!/usr/bin/env bash
# Checks of one release made by scripts/veroeffentlichen (suite paket in scripts/test):
#
#   tests/paket/pruefen.sh signatur|manifest|lintian|desktop AUSGABE VERSION OEFFENTLICH.pub ADRESSE
#
# AUSGABE is the folder the release was written to. Each check prints what it found and fails
# with a line that says why.
set -euo pipefail
was=$1 ausgabe=$2 version=$3 oeffentlich=$4 adresse=$5
plattform="linux-$(uname -m)"
artefakt="$ausgabe/kellvio-$version-$plattform"
deb=$(ls "$ausgabe"/kellvio_"$version"_*.deb)

case $was in
    signatur)
        # The signature holds for the key, and its trusted comment is what the updater requires.
        ausgabe_v=$(minisign -V -p "$oeffentlich" -m "$artefakt")
        echo "$ausgabe_v"
        grep -qxF "Trusted comment: kellvio $version $plattform" <<<"$ausgabe_v" ||
            { echo "falscher vertrauenswürdiger Kommentar" >&2; exit 1; }
        ;;
    manifest)
        VERSION=$version PLATTFORM=$plattform ADRESSE=$adresse ARTEFAKT=$artefakt MANIFEST="$ausgabe/latest.json" node -e '
const { readFileSync } = require("node:fs");
const assert = require("node:assert/strict");
const e = process.env;
const m = JSON.parse(readFileSync(e.MANIFEST, "utf8"));
assert.deepEqual(Object.keys(m).sort(), ["notes", "platforms", "pub_date", "version"]);
assert.equal(m.version, e.VERSION);
assert.equal(typeof m.notes, "string");
assert.match(m.pub_date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
assert.deepEqual(Object.keys(m.platforms), [e.PLATTFORM]);
const eintrag = m.platforms[e.PLATTFORM];
assert.equal(eintrag.url, `${e.ADRESSE}/kellvio-${e.VERSION}-${e.PLATTFORM}`);
assert.equal(Buffer.from(eintrag.signature, "base64").toString(), readFileSync(e.ARTEFAKT + ".minisig", "utf8"));
console.log(JSON.stringify(m));'
        ;;
    lintian)
        # Overrides in the package carry their reasons (paket/lintian-overrides); anything else fails.
        lintian --fail-on error,warning,info --display-info "$deb"
        echo "lintian: keine Bemerkung (außer den begründeten in paket/lintian-overrides)"
        ;;
    desktop)
        entpackt=$(mktemp -d)
        trap 'rm -rf "$entpackt"' EXIT
        dpkg-deb -x "$deb" "$entpackt"
        desktop-file-validate "$entpackt/usr/share/applications/de.kellvio.station.desktop"
        echo "de.kellvio.station.desktop: gültig"
        ;;
    *) echo "unbekannte Prüfung: $was" >&2; exit 2 ;;
esac
