#!/usr/bin/env bash
# Writes the main program's settings file for the local demo: the stand-in
# servers on loopback, a demo account and automatic login. The password is
# written in clear; qov stores it protected at its first save.
#
#   scripts/demo-settings.sh <file> <node port> <account> <password> [reconnect seconds]
set -euo pipefail
file=$1 node_port=$2 account=$3 password=$4 reconnect=${5:-5}
cat >"$file" <<INI
[Login]
ServerIP=127.0.0.1
ServerPort=$node_port
ReconnectInterval=$reconnect
ProxyType=0
Skin=Skins\\BlueStreak.xml
Lang=Languages\\default-chs.xml
ShowLog=1

[messenger_login]
userid_count=1
userid_0=$account
userid_sel=$account
userid_password=$password
userid_domain=demo
userid_save=1
auto_login=1
INI
