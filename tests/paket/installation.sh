#!/usr/bin/env bash
# The Debian package on a clean Debian 12: a minimal root made by debootstrap from the package
# archive apt already uses, cached as a tarball under build-installation/ (ignored by git; delete
# it to start afresh), unpacked anew for each run. Inside it (chroot): the .deb installed with
# apt-get, every library of the program found (ldd), the program started under a private Xvfb of
# this machine (with a session bus of its own) until its window shows, and apt-get remove taking
# it away again. The program runs
# in a network namespace of its own (loopback only); only apt reaches the archive.
#
#   tests/paket/installation.sh PAKET.deb
set -euo pipefail
wurzel=$(cd "$(dirname "$0")/../.." && pwd)
deb=$(realpath "$1")
cache="$wurzel/build-installation"
tarball="$cache/bookworm-minbase.tar.gz"

fehler() { echo "installation: $*" >&2; exit 1; }
[ "$(id -u)" = 0 ] || fehler "braucht root (debootstrap, chroot)"

# The archive apt uses for bookworm: from deb822 .sources files or one-line sources.list entries.
archiv() {
    local datei
    for datei in /etc/apt/sources.list.d/*.sources; do
        [ -f "$datei" ] || continue
        awk 'BEGIN{RS=""} /Suites:[^\n]*bookworm( |\n|$)/ && !/security/ {
                 if (match($0, /URIs: *[^ \n]+/)) { print substr($0, RSTART + 6, RLENGTH - 6); exit } }' \
            "$datei" | sed 's/^ *//'
    done
    grep -hsE '^deb +(\[[^]]*\] +)?[^ ]+ +bookworm +' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
        sed -E 's/^deb +(\[[^]]*\] +)?([^ ]+).*/\2/'
}

if [ ! -f "$tarball" ]; then
    quelle=$(archiv | head -n1)
    [ -n "$quelle" ] || fehler "kein bookworm-Archiv in apt's Quellen gefunden"
    echo "installation: debootstrap bookworm von $quelle (einmal, dann aus $tarball)"
    mkdir -p "$cache"
    rm -rf "$cache/wurzel.neu"
    debootstrap --variant=minbase bookworm "$cache/wurzel.neu" "$quelle" >"$cache/debootstrap.log"
    tar -C "$cache/wurzel.neu" -czf "$tarball.neu" .
    mv "$tarball.neu" "$tarball"
    rm -rf "$cache/wurzel.neu"
fi

arbeit=$(mktemp -d)
root="$arbeit/wurzel"
xvfb_pid="" bus_pid=""
aufraeumen() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
    for m in tmp/.X11-unix dev proc; do umount -l "$root/$m" 2>/dev/null || true; done
    rm -rf "$arbeit"
}
trap aufraeumen EXIT
mkdir -p "$root"
tar -C "$root" -xzf "$tarball"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/kellvio.deb"

echo "-- apt-get install ./kellvio.deb"
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /tmp/kellvio.deb \
    >"$arbeit/apt.log" || { tail -n 30 "$arbeit/apt.log"; fehler "apt-get install schlug fehl"; }
tail -n 3 "$arbeit/apt.log"

echo "-- ldd /usr/bin/kellvio"
chroot "$root" ldd /usr/bin/kellvio >"$arbeit/ldd.txt"
if grep -q "not found" "$arbeit/ldd.txt"; then grep "not found" "$arbeit/ldd.txt"; fehler "Bibliotheken fehlen"; fi
echo "$(wc -l <"$arbeit/ldd.txt") Bibliotheken, alle gefunden"

echo "-- ohne Anzeige"
ohne=$(unshare --net chroot "$root" env -u DISPLAY HOME=/tmp /usr/bin/kellvio 2>&1 || true)
echo "$ohne"
grep -q "keine X11-Anzeige erreichbar" <<<"$ohne" || fehler "keine Meldung ohne Anzeige"

echo "-- unter Xvfb bis zum Fenster"
# The X server and the session bus run outside; the chroot sees their sockets in its /tmp.
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
# Xvfb writes its display number into the pipe once it accepts clients.
mkfifo "$arbeit/anzeige"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$arbeit/anzeige" 2>/dev/null &
xvfb_pid=$!
anzeige=""
read -r -t 30 anzeige <"$arbeit/anzeige" || fehler "Xvfb startet nicht"
# A session bus of its own (the package does not bring one), its socket in the chroot's /tmp.
bus_pid=$(dbus-daemon --session --address="unix:path=$root/tmp/bus" --fork --print-pid)
unshare --net chroot "$root" env DISPLAY=":$anzeige" HOME=/tmp XDG_RUNTIME_DIR=/tmp \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/tmp/bus /usr/bin/kellvio >"$arbeit/programm.log" 2>&1 &
programm=$!
if ! DISPLAY=":$anzeige" timeout 90 xdotool search --sync --onlyvisible --name '^kellvio$' >/dev/null; then
    cat "$arbeit/programm.log"
    kill "$programm" 2>/dev/null || true
    fehler "kein Fenster nach 90 s"
fi
echo "Fenster „kellvio“ ist da"
kill "$programm" 2>/dev/null || true
wait "$programm" 2>/dev/null || true

echo "-- apt-get remove kellvio"
chroot "$root" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q kellvio >/dev/null
[ ! -e "$root/usr/bin/kellvio" ] || fehler "/usr/bin/kellvio ist nach apt-get remove noch da"
echo "entfernt"
