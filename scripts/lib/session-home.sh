# Sourced by the test scripts: a throw-away home under the folder given, and a real gnome-keyring
# on the current session bus whose login collection is unlocked.
# Usage: session_home DIR
session_home() {
  local dir=$1
  export HOME="$dir/home" XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" \
         XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/run"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  # Unlocking with a password creates the login keyring on first use and makes it the default
  # collection (an empty password creates none). The daemon lives on the session bus and ends
  # with it.
  printf 'kestrova-test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  # The daemon takes the secrets' name on the bus a moment after it returns. A program that asks
  # for a secret before then has the bus start a second daemon from its service file, one that
  # never saw the password: its keyring stays locked and the request waits for a prompt that no
  # one answers. So nothing starts until the unlocked daemon holds the name.
  local tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
        grep -q 'boolean true'; do
    tries=$((tries + 1))
    if [ "$tries" -ge 500 ]; then
      echo "session-home: the keyring daemon did not take its name on the session bus" >&2
      return 1
    fi
    sleep 0.02
  done
}
