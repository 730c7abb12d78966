#!/usr/bin/env bash
# Prints N (default 1) distinct TCP ports on loopback that nobody listens on
# now, on one line.
set -euo pipefail
python3 - "${1:-1}" <<'PY'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
for s in socks:
    s.close()
PY
