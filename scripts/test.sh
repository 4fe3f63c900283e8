#!/usr/bin/env bash
# Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors, then ctest;
# then the tests of the reading on worker threads under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
. "$root/scripts/build-env.sh"
build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON -DQZ_WERROR=ON \
  -DQZ_DATA_KEY=000102030405060708090A0B0C0D0E0F
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 600)

# A document's stored references are read on worker threads, which also free the last model of
# the document: their tests and the add-in's enumeration tests run under ThreadSanitizer, in a
# unity build of only what those tests need. Without address-space randomisation, which the
# sanitizer's fixed memory layout does not survive on every kernel.
threads="$root/build/threads"
cmake -S "$root" -B "$threads" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE_THREAD=ON \
  -DQZ_UNITY=ON -DQZ_BENCH=OFF -DQZ_WERROR=ON -DQZ_DATA_KEY=000102030405060708090A0B0C0D0E0F
cmake --build "$threads" --parallel "$(nproc)" --target qz_wordstore_tests qz_addin_tests
TSAN_OPTIONS="halt_on_error=1" setarch "$(uname -m)" -R \
  "$threads/src/wordstore/qz_wordstore_tests" --gtest_filter='StoredDataReadAhead*'
TSAN_OPTIONS="halt_on_error=1" setarch "$(uname -m)" -R \
  "$threads/src/addin/qz_addin_tests" --gtest_filter='Citations*:FormatManager*:AddinReferences*'
