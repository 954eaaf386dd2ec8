#!/bin/sh
# wine.sh <prefix> <program.exe> [args...]: runs a Windows console program under Debian's 64-bit
# Wine in a throwaway prefix of its own (the build folder's, never ~/.wine). The first call
# creates the prefix; a lock keeps parallel test starts from creating it twice. No display is
# needed: the programs are console programs, and the Mono/Gecko installers that would open
# dialogs are switched off.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
mkdir -p "$prefix"
if [ ! -f "$prefix/system.reg" ]; then
    (
        flock 9
        # Whoever waited for the lock finds the prefix made.
        if [ ! -f "$prefix/system.reg" ]; then
            "$wine" wineboot -i >/dev/null 2>&1 || { echo "wine.sh: wineboot in $prefix fehlgeschlagen" >&2; exit 1; }
        fi
    ) 9>"$prefix.lock"
fi
# Wine's helper processes (services, device manager) start with the first program of a session
# and would inherit its stdout, so ctest would wait for them to end: 2-3 s for every test. One
# persistent server per prefix (it ends itself 30 s after the last program) and a wineboot with
# its output going nowhere start them once, detached; the tests then share that session.
if "$wineserver" -p30 >/dev/null 2>&1; then
    "$wine" wineboot >/dev/null 2>&1 </dev/null || true
fi
exec "$wine" "$@"
