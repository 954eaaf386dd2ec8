#!/bin/sh
# winspool_cups.sh <command that runs windows_tests.exe ...>: prints through Wine's spooler into
# the private cupsd of the test environment. Wine reads the CUPS printers only when a process
# starts, so the raw queue on the test backend is made here, before the test program starts;
# the program learns its name and the backend's folder (as a Windows path on Wine's Z: drive)
# from the environment. The queue and the folder go again at the end, whatever happened.
set -eu
if [ -z "${CUPS_SERVER:-}" ]; then
    echo "winspool_cups.sh: kein privater cupsd (scripts/testenv start) – übersprungen"
    exit 77
fi
name="kv-win-$$"
ordner=$(mktemp -d /tmp/kellvio-winspool.XXXXXX)
aufraeumen() {
    lpadmin -x "$name" 2>/dev/null || true
    rm -rf "$ordner"
}
trap aufraeumen EXIT
# The backend runs as another user when cupsd runs as root: it must reach the folder.
chmod 0755 "$ordner"
lpadmin -p "$name" -E -v "kellvio-test:$ordner"
KELLVIO_WINSPOOL_DRUCKER="$name" KELLVIO_WINSPOOL_ORDNER="Z:$(printf '%s' "$ordner" | tr / '\\')" \
    "$@" --gtest_filter='WinspoolUeberCups.*'
