#!/usr/bin/env bash
# Runs one test program; when KV_TEST_TIMES names a file, appends to it
# "<case> <wall ms> <cpu ms>" for the run, so that scripts/ci-budget.sh can
# list the tests that spend their time waiting rather than working (a test
# asleep on a fixed time-out, or one whose wait never sees its condition).
# ctest puts it before every test program (kv_add_test); the listing of the
# cases (test discovery) goes straight through.
[ -n "${KV_TEST_TIMES:-}" ] || exec "$@"
name=""
for a in "$@"; do
    case $a in
    --gtest_list_tests) exec "$@" ;;
    --gtest_filter=*) name=${a#--gtest_filter=} ;;
    esac
done
# The display launcher's pool belongs to the process that runs the tests,
# not to this wrapper of one of them.
export KV_DISPLAY_OWNER=${KV_DISPLAY_OWNER:-$PPID}
start=$(date +%s%N)
"$@"
rc=$?
wall=$((($(date +%s%N) - start) / 1000000))
# What the waited-for children used, user and system, in clock ticks
# (fields 16 and 17 of this shell's stat; read by a builtin, in this shell).
read -r -a stat </proc/$$/stat
cpu=$(((stat[15] + stat[16]) * 1000 / $(getconf CLK_TCK)))
# One short line per write: appends of several workers do not interleave.
echo "${name:-$1} $wall $cpu" >>"$KV_TEST_TIMES"
exit $rc
