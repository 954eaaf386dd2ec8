#!/bin/sh
# wine.sh <prefix> <program.exe> [args...]: runs a Windows console program under Debian's 64-bit
# Wine in a throwaway prefix of its own (the build folder's, never ~/.wine). The first call
# creates the prefix. No display is needed: the programs are console programs, and the
# Mono/Gecko installers that would open dialogs are switched off.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
mkdir -p "$prefix"
# The tests share one persistent Wine session per prefix: a server that ends itself 30 s after
# the last program, with Wine's helper processes (services, device manager) started once,
# detached, by a wineboot whose output goes nowhere. (Started by the first test instead, they
# would inherit its stdout and ctest would wait 2-3 s for them after every test.) The session is
# set up before any test runs, under a lock, never while one runs: a server that a program
# starts on its own is Debian's "wineserver -p0", which shuts down at the first moment no program
# runs, and a test that starts in that moment ends at once with exit code 1 and no output.
(
    flock 9
    # The servers and helpers started here outlive this call: they must not hold the lock.
    if [ ! -f "$prefix/.eingerichtet" ]; then
        # Made by a session of its own that ends with it, so that the registry is on disk and
        # no helper of the set-up is left over in the tests' session.
        if ! "$wine" wineboot -i >/dev/null 2>&1 </dev/null 9>&-; then
            echo "wine.sh: wineboot in $prefix fehlgeschlagen" >&2
            exit 1
        fi
        "$wineserver" -w 9>&-
        : >"$prefix/.eingerichtet"
    fi
    if "$wineserver" -p30 >/dev/null 2>&1 9>&-; then
        "$wine" wineboot >/dev/null 2>&1 </dev/null 9>&- || true
    fi
) 9>"$prefix.lock"
exec "$wine" "$@"
