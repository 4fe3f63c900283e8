#!/usr/bin/env bash
# Release build, then the furthest-built piece of the main road on the sample data.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQZ_DATA_KEY=000102030405060708090A0B0C0D0E0F >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target qzdemo
"$build/src/demo/qzdemo" "$root/samples"
