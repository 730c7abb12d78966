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
# The suite's leak suppressions hold here too; a crash leaves its input in
# artifacts/ and its report (stack included) is printed.
export ASAN_OPTIONS=detect_leaks=1:${ASAN_OPTIONS:-}
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1
artifacts="$BUILD/artifacts"; mkdir -p "$artifacts"
# Slow targets: inputs kept small, so that a run does real work in its time.
limits() {
  case "$1" in
    fuzz_h264_decoder|fuzz_mpeg4_decoder|fuzz_xvid_decoder|fuzz_wmv9_decoder|fuzz_video_play) echo -max_len=2048 ;;
    fuzz_card_player) echo -max_len=4096 ;;
    fuzz_media_file) echo -max_len=16384 ;;
    *) ;;
  esac
}
failed=0
for f in "$BUILD"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$BUILD/corpus/$name"; mkdir -p "$corpus"
  log="$artifacts/$name.log"
  # Inputs that once crashed a target run first, each once.
  if [ -d "fuzz/regressions/$name" ]; then
    echo "== $name: regressions"
    if ! "$f" fuzz/regressions/"$name"/* >"$log" 2>&1; then
      sed -n '/==ERROR\|runtime error/,/SUMMARY/p' "$log"
      failed=1
    fi
  fi
  echo "== $name ($secs s)"
  # shellcheck disable=SC2046
  if "$f" -max_total_time="$secs" -print_final_stats=1 $(limits "$name") -artifact_prefix="$artifacts/$name-" \
    "$corpus" >"$log" 2>&1; then
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
  else
    sed -n '/==ERROR\|runtime error\|deadly signal/,/SUMMARY/p' "$log"
    grep -E 'Test unit written to|artifact_prefix' "$log" || true
    failed=1
  fi
done
exit "$failed"
