#!/usr/bin/env bash
# Release build, then the furthest-built piece of the main road on the sample data: the sample
# document formatted with each sample style, its RTF documents written under build/release/demo.
# The build's own output is shown only when the build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
. "$root/scripts/build-env.sh"
build="$root/build/release"
log="$build/build.log"
mkdir -p "$build"
echo "demo: building (Release)..."
if ! { cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF \
         -DQZ_BENCH=OFF -DQZ_DATA_KEY=000102030405060708090A0B0C0D0E0F &&
       cmake --build "$build" --parallel "$(nproc)" --target qzdemo; } >"$log" 2>&1; then
  cat "$log"
  echo "demo: the build failed (log: $log)" >&2
  exit 1
fi
"$build/src/demo/qzdemo" "$root/samples" "$build/demo"
