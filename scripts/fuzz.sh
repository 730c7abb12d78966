#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while
# (FUZZ_SECONDS, 20 by default). Not part of the test command.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
BUILD=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target fuzzers
secs=${FUZZ_SECONDS:-20}
# The media-file fuzzer starts from small files of each kind the player
# takes (the first byte picks the demuxer: 1 for ASF).
seeds="$BUILD/corpus/fuzz_media_file"
if [ ! -d "$seeds" ] && command -v ffmpeg >/dev/null; then
  mkdir -p "$seeds"
  tmp=$(mktemp -d)
  src=(-f lavfi -i testsrc=size=64x48:rate=15:duration=0.5 -f lavfi -i sine=frequency=1000:duration=0.5)
  ffmpeg -loglevel error "${src[@]}" -c:v libx264 -c:a aac -ac 2 "$tmp/a.mp4"
  ffmpeg -loglevel error "${src[@]}" -c:v mpeg4 -c:a libmp3lame "$tmp/b.mkv"
  ffmpeg -loglevel error "${src[@]}" -c:v wmv2 -c:a wmav2 "$tmp/c.asf"
  ffmpeg -loglevel error "${src[@]}" -vn -c:a pcm_s16le "$tmp/d.wav"
  for f in a.mp4 b.mkv d.wav; do { printf '\0'; cat "$tmp/$f"; } >"$seeds/$f"; done
  { printf '\1'; cat "$tmp/c.asf"; } >"$seeds/c.asf"
  rm -rf "$tmp"
fi
for f in "$BUILD"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$BUILD/corpus/$name"; mkdir -p "$corpus"
  echo "== $name ($secs s)"
  "$f" -max_total_time="$secs" -print_final_stats=1 "$corpus" 2>&1 | grep -E 'stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY' || true
done
