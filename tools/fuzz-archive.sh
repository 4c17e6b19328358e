#!/usr/bin/env bash
# Builds the document-reader fuzz target with clang and runs it for a bounded time on a corpus seeded
# with the document vectors.
#   tools/fuzz-archive.sh [SECONDS]      (default 600)
# Environment: BUILD_DIR (default: build-fuzz), CORPUS (default: $BUILD_DIR/fuzz-corpus),
# JOBS (parallel fuzzing processes, default 1).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
build_dir=${BUILD_DIR:-$here/build-fuzz}
corpus=${CORPUS:-$build_dir/fuzz-corpus}
jobs=${JOBS:-1}

cmake -S "$here" -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DPELION_FUZZ=ON -DPELION_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --target fuzz_unarchiver

mkdir -p "$corpus" "$build_dir/fuzz-findings"
cp -n "$here"/tests/data/patient-*.typedstream "$corpus"/ 2>/dev/null || true
# The Foundation samples beside the project, when present, widen the seeds (read only, never copied
# into the repository).
shared=$here/../shared/testdata/typedstream
if [ -d "$shared" ]; then
  for f in "$shared"/real-*; do cp -n "$f" "$corpus/" 2>/dev/null || true; done
fi

# libFuzzer writes its per-job logs into the working folder.
cd "$build_dir"
./tools/fuzz/fuzz_unarchiver -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -jobs="$jobs" -workers="$jobs" \
  -artifact_prefix="$build_dir/fuzz-findings/" -print_final_stats=1 "$corpus"
