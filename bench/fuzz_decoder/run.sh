#!/bin/sh
# Builds the decoder's libFuzzer target with clang and runs it for a bounded time.
#   bench/fuzz_decoder/run.sh [seconds=60]
# Findings (crash-*, leak-*, timeout-*) land in build/fuzz/findings; the corpus in build/fuzz/corpus.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/fuzz"
mkdir -p "$out/corpus" "$out/findings"
cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBOLEIA_TESTS=OFF >/dev/null
cmake --build "$out/cmake" --target fuzz_decoder -j4
"$out/cmake/bench/fuzz_decoder" -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix="$out/findings/" "$out/corpus" 2>&1 | tail -n 12
echo "fuzz_decoder: findings: $(ls "$out/findings" | wc -l)"
