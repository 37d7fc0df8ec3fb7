#!/bin/sh
# Builds every parser fuzz target with clang (each library instrumented for coverage) and runs
# each for a bounded time, the network decoder's (bench/fuzz_decoder) included.
#   bench/fuzz/run.sh [seconds=60] [target...]
# libFuzzer targets: decoder relay http_api prefs settings frete_save; mutation-only targets
# (fuzz_content, from the game's own debug build in build/debug): freight map catalog script.
# All of them when none is named.
# Each target starts from its kept inputs (tests/fuzz_corpus/<target>) and grows its own corpus
# in build/fuzz/corpus/<target>; findings (crash-*, leak-*, timeout-*, oom-*) land in
# build/fuzz/findings/<target>. The last line per target gives its runs and findings.
set -eu
seconds=${1:-60}
[ $# -gt 0 ] && shift
all="decoder relay http_api prefs settings frete_save freight map catalog script"
targets=""
content=""
for t in ${*:-$all}; do
  case $t in
    freight|map|catalog|script) content="$content $t" ;;
    *) targets="$targets $t" ;;
  esac
done
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/fuzz"
# The file readers write their input to a scratch folder; a memory one keeps that fast.
[ -d /dev/shm ] && export TMPDIR=${TMPDIR:-/dev/shm}
flags="-fsanitize=fuzzer-no-link,address,undefined"
if [ -n "$targets" ]; then
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBOLEIA_TESTS=OFF \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
build=""
for t in $targets; do build="$build fuzz_$t"; done
cmake --build "$out/cmake" --target $build -j"${BOLEIA_JOBS:-3}"
for t in $targets; do
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  seeds=""
  [ -d "$root/tests/fuzz_corpus/$t" ] && seeds="$root/tests/fuzz_corpus/$t"
  log="$out/findings/$t.log"
  start="$out/findings/.$t.start"
  : >"$start"  # the findings of this run are the files newer than this mark
  # Keep going past a finding so one run reports every fault of the target.
  "$out/cmake/bench/fuzz_$t" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" $seeds >"$log" 2>&1 || true
  runs=$(grep -Eo '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  echo "fuzz_$t: ${runs:-0} runs in ${seconds}s, findings: $(find "$out/findings/$t" -type f -newer "$start" | wc -l)"
done
fi
if [ -n "$content" ]; then
  if [ -f "$root/build/debug/build.ninja" ]; then
    cmake --build "$root/build/debug" --target fuzz_content -j"${BOLEIA_JOBS:-3}"
    "$root/build/debug/bench/fuzz_content" "$seconds" "$root/tests/fuzz_corpus" \
      "$out/findings/content" $content
  else
    echo "fuzz_content: needs the debug build (scripts/build debug) in build/debug"
  fi
fi
