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

# The bus of the keyring run starts no service by itself: with the system's service files, a call that
# came before the unlocked daemon had claimed its name started a second, locked daemon, and every later
# keyring call waited for a prompt that nobody answers.
cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/keyring/runtime</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

isolated() {
    mode="$1"
    shift
    env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
        HOME="$work/$mode/home" XDG_DATA_HOME="$work/$mode/data" XDG_CONFIG_HOME="$work/$mode/config" \
        XDG_CACHE_HOME="$work/$mode/cache" XDG_RUNTIME_DIR="$work/$mode/runtime" TARNVALE_KEYRING_ROAD="$mode" \
        "$@"
}

echo "== with a session bus and an unlocked keyring"
# The keyring's password only guards this throw-away keyring in a temporary folder. The test starts
# once the daemon owns the Secret Service name and its default collection answers as unlocked
# (bounded: 60 s of 0.1 s polls, far above the second it takes on a loaded machine).
# The bus's messages are recorded, and shown when the test fails: their times tell a keyring that
# answered late from one that never answered. Only each message's first line (its time, sender,
# destination and member) is shown, not its arguments.
isolated keyring dbus-run-session --config-file="$work/bus.conf" -- sh -c '
    record="$1"
    dbus-monitor --session >"$record" 2>&1 &
    monitor=$!
    printf "keyring-road" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    call() {
        dbus-send --session --print-reply --reply-timeout=5000 "$@" 2>/dev/null
    }
    ready=""
    tries=0
    while [ "$tries" -lt 600 ]; do
        if call --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
            string:org.freedesktop.secrets | grep -q "boolean true"; then
            collection="$(call --dest=org.freedesktop.secrets /org/freedesktop/secrets \
                org.freedesktop.Secret.Service.ReadAlias string:default \
                | sed -n "s/^ *object path \"\(.*\)\"$/\1/p")"
            if [ -n "$collection" ] && [ "$collection" != "/" ] \
                && call --dest=org.freedesktop.secrets "$collection" org.freedesktop.DBus.Properties.Get \
                    string:org.freedesktop.Secret.Collection string:Locked | grep -q "boolean false"; then
                ready=yes
                break
            fi
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
    status=0
    if [ -z "$ready" ]; then
        echo "the keyring did not come up unlocked on the test bus within 60 s" >&2
        status=1
    else
        "$0" || status=$?
    fi
    kill "$monitor" 2>/dev/null || true
    if [ "$status" -ne 0 ]; then
        echo "== the test bus, the last 300 messages" >&2
        grep -E "^(method call|method return|error|signal) " "$record" | tail -n 300 >&2
    fi
    exit "$status"' "$program" "$work/keyring-bus.txt"

echo "== without a session bus"
isolated none "$program"
