#!/usr/bin/env bash
# The virtual printer "qov virtual printer": a CUPS scheduler of the calling
# user's own (configuration, spool and socket in a private folder, on no
# network port) with the raw queue "qov_virtual_printer", whose device is the
# suite's backend. The scheduler passes the user's data, runtime and program
# folders to the backend, which runs as this user (its file is 0700).
#
#   scripts/virtual-printer.sh start <program folder> [state folder]
#       starts it and prints "CUPS_SERVER=<socket>" for the programs
#   scripts/virtual-printer.sh stop [state folder]
#
# The state folder defaults to "cups" in the user's runtime folder. A started
# scheduler's socket is also the setting "Server" of [VirtualPrinter] in
# virtual-printer.ini of the user's configuration folder, so that a client
# started without CUPS_SERVER (a second client, a desktop launcher) finds it;
# stopping removes the setting when it names this scheduler.
set -euo pipefail

setting_file() {
  echo "${XDG_CONFIG_HOME:-$HOME/.config}/kvsuite/virtual-printer.ini"
}

runtime_folder() {
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then echo "$XDG_RUNTIME_DIR/kvsuite"; else echo "/tmp/kvsuite-$(id -u)"; fi
}

cmd=${1:-}
case "$cmd" in
start)
  BIN=$(cd "${2:?program folder}" && pwd)
  DIR=${3:-$(runtime_folder)/cups}
  ;;
stop)
  DIR=${2:-$(runtime_folder)/cups}
  if [ -f "$DIR/cupsd.pid" ]; then
    pid=$(cat "$DIR/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$DIR/cupsd.pid"
  fi
  SETTING=$(setting_file)
  if [ -f "$SETTING" ] && grep -qxF "Server=$DIR/cups.sock" "$SETTING"; then rm -f "$SETTING"; fi
  exit 0
  ;;
*)
  echo "usage: $0 start <program folder> [state folder] | stop [state folder]" >&2
  exit 2
  ;;
esac

[ -x /usr/sbin/cupsd ] || { echo "virtual-printer.sh: no CUPS scheduler (Debian cups-daemon)" >&2; exit 1; }
"$0" stop "$DIR"
# The runtime folder is the user's alone, or the suite refuses it.
mkdir -p -m 0700 "$(dirname "$DIR")"
mkdir -p -m 0700 "$DIR"
for sub in root spool cache state tmp log serverbin/backend serverbin/daemon; do mkdir -p "$DIR/$sub"; done
# The scheduler drops to its own user for some of its work when it runs as
# root; what it writes there must stay reachable for it.
if [ "$(id -u)" -eq 0 ]; then
  chmod 0711 "$DIR"
  for sub in spool cache state tmp log; do chmod 0777 "$DIR/$sub"; done
fi
install -m 0700 "$BIN/cups/backend/qov" "$DIR/serverbin/backend/qov"
# The scheduler starts every child through its helper in the same folder.
install -m 0755 /usr/lib/cups/daemon/cups-exec "$DIR/serverbin/daemon/cups-exec"

SOCK=$DIR/cups.sock
DATA=${XDG_DATA_HOME:-$HOME/.local/share}
{
  echo "ServerRoot $DIR/root"
  echo "ServerBin $DIR/serverbin"
  echo "RequestRoot $DIR/spool"
  echo "CacheDir $DIR/cache"
  echo "StateDir $DIR/state"
  echo "TempDir $DIR/tmp"
  echo "ErrorLog $DIR/log/error_log"
  echo "AccessLog $DIR/log/access_log"
  echo "PageLog $DIR/log/page_log"
  if [ "$(id -u)" -eq 0 ]; then echo "User lp"; echo "Group lp"; echo "SystemGroup root"; fi
  echo "SetEnv XDG_DATA_HOME $DATA"
  [ -n "${XDG_RUNTIME_DIR:-}" ] && echo "SetEnv XDG_RUNTIME_DIR $XDG_RUNTIME_DIR"
  echo "SetEnv KV_PROGRAM_FOLDER $BIN"
} >"$DIR/root/cups-files.conf"
cat >"$DIR/root/cupsd.conf" <<CONF
Listen $SOCK
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
MaxJobs 0
PreserveJobFiles No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

/usr/sbin/cupsd -f -c "$DIR/root/cupsd.conf" -s "$DIR/root/cups-files.conf" >"$DIR/log/cupsd.out" 2>&1 &
echo $! >"$DIR/cupsd.pid"
export CUPS_SERVER=$SOCK CUPS_SERVERROOT=$DIR/root
for _ in $(seq 150); do
  [ -S "$SOCK" ] && lpstat -r >/dev/null 2>&1 && break
  kill -0 "$(cat "$DIR/cupsd.pid")" 2>/dev/null || break
  sleep 0.1
done
if ! lpstat -r >/dev/null 2>&1; then
  echo "virtual-printer.sh: the scheduler did not start:" >&2
  cat "$DIR/log/cupsd.out" "$DIR/log/error_log" >&2 2>/dev/null || true
  "$0" stop "$DIR"
  exit 1
fi
lpadmin -p qov_virtual_printer -E -v qov:/ -m raw -D "qov virtual printer" -o Resolution-default=100dpi \
  >"$DIR/log/lpadmin.out" 2>&1 || { cat "$DIR/log/lpadmin.out" >&2; "$0" stop "$DIR"; exit 1; }
# Written whole and moved into place: a client never reads half a setting.
SETTING=$(setting_file)
mkdir -p "$(dirname "$SETTING")"
printf '[VirtualPrinter]\nServer=%s\n' "$SOCK" >"$SETTING.$$"
mv -f "$SETTING.$$" "$SETTING"
echo "CUPS_SERVER=$SOCK"
