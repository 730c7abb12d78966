#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the local run need.
# Skips what is installed already, so a second run costs a few dpkg queries.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config git
  clang libclang-rt-14-dev clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-system-dev
  libsqlite3-dev sqlite3
  zlib1g-dev libssl-dev
  libopencc-dev opencc
  libcups2-dev cups-daemon cups-client
  libpoppler-glib-dev poppler-utils
  libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui
  libpugixml-dev libxml2-dev
  libcairo2-dev libpango1.0-dev libgdk-pixbuf-2.0-dev librsvg2-dev libemf2svg-dev
  libwxgtk3.2-dev libwxgtk-webview3.2-dev wx3.2-i18n
  libasound2-dev
  libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libpostproc-dev libavformat-dev libavdevice-dev
  libvo-amrwbenc-dev libopencore-amrwb-dev
  libspeex-dev libspeexdsp-dev portaudio19-dev
  pulseaudio pulseaudio-utils libasound2-plugins
  ffmpeg
  libxtst-dev libxdamage-dev libvncserver-dev
  vncsnapshot xtightvncviewer x11vnc
  xvfb xauth x11-apps x11-utils xdotool wmctrl imagemagick xdg-utils adwaita-icon-theme
  openbox fonts-wqy-zenhei libgtk-3-dev
  tinyproxy microsocks iperf3 curl
  stress-ng jq
  libc-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
