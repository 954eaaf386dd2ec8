# shellcheck shell=bash
# What scripts/testenv and scripts/demo share; sourced, never run. One run keeps everything in one
# temp folder ($ordner): its own home and XDG folders, logs in log/, sockets in run/, the pid of
# every process it started in pids (ended by pid, the last started first) and the exports others
# need in env. The sourcing script sets lib_name, the prefix of its messages.

melden() { echo "${lib_name:-kellvio}: $*" >&2; }

warten_auf() {  # warten_auf <beschreibung> <sekunden> <befehl...>: polls a condition, never a blind sleep
    local was=$1 grenze=$2; shift 2
    local ende=$((SECONDS + grenze))
    until "$@" >/dev/null 2>&1; do
        if ((SECONDS >= ende)); then melden "$was kam nicht hoch"; return 1; fi
        sleep 0.1
    done
}

ordner_anlegen() {  # ordner_anlegen <präfix>: sets ordner to a fresh run folder under /tmp
    ordner=$(mktemp -d "/tmp/$1.XXXXXX")
    mkdir -p "$ordner/home" "$ordner/run" "$ordner/data" "$ordner/config" "$ordner/cache" "$ordner/log"
    chmod 0700 "$ordner/run"
    : >"$ordner/pids"
    : >"$ordner/env"
}

setzen() {  # setzen <NAME> <wert>: exported here and noted in env for whoever evaluates it
    export "$1=$2"
    printf 'export %s=%q\n' "$1" "$2" >>"$ordner/env"
}

merken() { echo "$1 $2" >>"$ordner/pids"; }  # merken <pid> <name>

# The run's own home: the user's settings, keyring and web storage are never touched.
eigenes_zuhause() {
    setzen HOME "$ordner/home"
    setzen XDG_RUNTIME_DIR "$ordner/run"
    setzen XDG_DATA_HOME "$ordner/data"
    setzen XDG_CONFIG_HOME "$ordner/config"
    setzen XDG_CACHE_HOME "$ordner/cache"
    setzen NO_AT_BRIDGE 1
    setzen GTK_A11Y none
}

start_x() {  # start_x [Xvfb-Optionen...]: a private X server, DISPLAY set to it
    Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp "$@" 5>"$ordner/display" >"$ordner/log/xvfb.log" 2>&1 &
    merken $! Xvfb
    warten_auf "Xvfb" 15 test -s "$ordner/display" || return 1
    setzen DISPLAY ":$(head -n1 "$ordner/display")"
}

start_bus() {
    local adresse="unix:path=$ordner/run/bus"
    dbus-daemon --session --nofork --nopidfile --address="$adresse" >"$ordner/log/dbus.log" 2>&1 &
    merken $! dbus-daemon
    warten_auf "Session-Bus" 10 test -S "$ordner/run/bus" || return 1
    setzen DBUS_SESSION_BUS_ADDRESS "$adresse"
}

start_schluesselbund() {  # on the run's own bus: start_bus first
    # Fed an empty password on stdin: the login keyring is created and left unlocked.
    (echo | exec gnome-keyring-daemon --foreground --unlock --components=secrets) >"$ordner/log/keyring.log" 2>&1 &
    merken $! gnome-keyring-daemon
    warten_auf "Schlüsselbund" 10 sh -c "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets | grep -q true"
}

prozess_beenden() {  # prozess_beenden <pid>: asks it to end, and after 5 s makes it
    kill "$1" 2>/dev/null || return 0
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
}

alle_beenden() {  # alle_beenden <ordner>: dependants first, the X server and bus (started first) last
    [ -f "$1/pids" ] || return 0
    tac "$1/pids" | while read -r pid _; do prozess_beenden "$pid"; done
}
