#!/bin/sh
# Runs the keyring road test twice, each time in a home of its own: inside a session bus of its own
# with an unlocked keyring, and with no session bus at all. Both runs must pass.
set -eu
program="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

for mode in keyring none; do
    mkdir -p "$work/$mode/home" "$work/$mode/data" "$work/$mode/config" "$work/$mode/cache" "$work/$mode/runtime"
    chmod 700 "$work/$mode/runtime"
done

isolated() {
    mode="$1"
    shift
    env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
        HOME="$work/$mode/home" XDG_DATA_HOME="$work/$mode/data" XDG_CONFIG_HOME="$work/$mode/config" \
        XDG_CACHE_HOME="$work/$mode/cache" XDG_RUNTIME_DIR="$work/$mode/runtime" TARNVALE_KEYRING_ROAD="$mode" \
        "$@"
}

echo "== with a session bus and an unlocked keyring"
# The keyring's password only guards this throw-away keyring in a temporary folder.
isolated keyring dbus-run-session -- sh -c '
    printf "keyring-road" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$0"' "$program"

echo "== without a session bus"
isolated none "$program"
