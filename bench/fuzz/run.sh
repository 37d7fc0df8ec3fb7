#!/bin/sh
# Builds every parser fuzz target with clang (each library instrumented for coverage) and runs
# each, guided by libFuzzer, for a bounded time.
#   bench/fuzz/run.sh [seconds=60] [target...]
# Targets: decoder (bench/fuzz_decoder) relay http_api prefs settings frete_save freight map
# catalog vehicle script picture; all of them when none is named. BOLEIA_FUZZ_PARALLEL=N runs N
# targets at once (default 1; the machine may be shared); BOLEIA_FUZZ_RUNS=N stops a target
# after N inputs (or at the time limit, whichever comes first).
# The compiler is clang-16 when it is installed (BOLEIA_FUZZ_INSTALL=1 installs it with apt-get
# first), otherwise clang; CC and CXX choose another one.
# Each target starts from its kept inputs (tests/fuzz_corpus/<target>) and grows its own corpus
# in build/fuzz/corpus/<target>; findings (crash-*, leak-*, timeout-*, oom-*) land in
# build/fuzz/findings/<target>. The last line per target gives its runs, speed, coverage and
# findings.
set -eu
one=0
if [ "${1:-}" = --one ]; then  # (internal) fuzz one target already built
  one=1
  shift
fi
seconds=${1:-60}
[ $# -gt 0 ] && shift
all="decoder relay http_api prefs settings frete_save freight map catalog vehicle script picture"
targets=${*:-$all}
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/fuzz"
# The file readers write their input to a scratch folder; a memory one keeps that fast.
[ -d /dev/shm ] && export TMPDIR=${TMPDIR:-/dev/shm}
if [ "$one" = 0 ]; then
if [ "${BOLEIA_FUZZ_INSTALL:-0}" = 1 ] && ! command -v clang++-16 >/dev/null; then
  apt-get install -y clang-16 >/dev/null
fi
if command -v clang++-16 >/dev/null; then
  cc=${CC:-clang-16} cxx=${CXX:-clang++-16}
else
  cc=${CC:-clang} cxx=${CXX:-clang++}
fi
launcher=""
command -v ccache >/dev/null && launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
# shellcheck disable=SC2086
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DBOLEIA_TESTS=OFF $launcher \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
build=""
for t in $targets; do build="$build fuzz_$t"; done
# shellcheck disable=SC2086
cmake --build "$out/cmake" --target $build -j"${BOLEIA_JOBS:-3}"
fi

fuzz_one() {
  t=$1
  mkdir -p "$out/corpus/$t" "$out/findings/$t"
  seeds=""
  [ -d "$root/tests/fuzz_corpus/$t" ] && seeds="$root/tests/fuzz_corpus/$t"
  log="$out/findings/$t.log"
  start="$out/findings/.$t.start"
  : >"$start"  # the findings of this run are the files newer than this mark
  runs_limit=""
  [ -n "${BOLEIA_FUZZ_RUNS:-}" ] && runs_limit="-runs=$BOLEIA_FUZZ_RUNS"
  began=$(date +%s)
  # Keep going past a finding so one run reports every fault of the target.
  # shellcheck disable=SC2086
  "$out/cmake/bench/fuzz_$t" -max_total_time="$seconds" $runs_limit -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -print_final_stats=1 -artifact_prefix="$out/findings/$t/" "$out/corpus/$t" $seeds \
    >"$log" 2>&1 || true
  took=$(( $(date +%s) - began ))
  [ "$took" -gt 0 ] || took=1
  runs=$(grep -Eo '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
  cov=$(grep -Eo 'cov: [0-9]+' "$log" | tail -n 1 | cut -d' ' -f2)
  ft=$(grep -Eo 'ft: [0-9]+' "$log" | tail -n 1 | cut -d' ' -f2)
  echo "fuzz_$t: ${runs:-0} runs in ${took}s ($(( ${runs:-0} / took )) exec/s), cov ${cov:-0}," \
    "ft ${ft:-0}, corpus $(find "$out/corpus/$t" -type f | wc -l)," \
    "findings: $(find "$out/findings/$t" -type f -newer "$start" | wc -l)"
}

if [ "$one" = 1 ]; then
  for t in $targets; do fuzz_one "$t"; done
  exit 0
fi
# Each target in a process of its own, at most BOLEIA_FUZZ_PARALLEL at once: the next starts
# as soon as one ends.
# shellcheck disable=SC2086
printf '%s\n' $targets | xargs -P "${BOLEIA_FUZZ_PARALLEL:-1}" -n 1 sh "$0" --one "$seconds"
