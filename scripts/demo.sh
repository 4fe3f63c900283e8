#!/usr/bin/env bash
# Release build, then the main road on the sample data: the sample document formatted with each
# sample style (RTF documents under build/release/demo), and the word processor in a terminal
# with the add-in loaded: three citations inserted from the sample library, formatted with the
# numbered and then the author-date sample style, the document saved as RTF and shown, then the
# Format dialog shown on the terminal and answered by the script; and, under the x86 build's
# rules, a paper made from samples/PaperTemplate.rtf through the paper-template wizard answered
# by a script, saved as RTF. The build's own output is shown only when the build fails.
# QZ_JOBS sets the build's job count (all processors by default).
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
       cmake --build "$build" --parallel "${QZ_JOBS:-$(nproc)}" --target qzdemo qzword; } >"$log" 2>&1; then
  cat "$log"
  echo "demo: the build failed (log: $log)" >&2
  exit 1
fi
"$build/src/demo/qzdemo" "$root/samples" "$build/demo"
echo
echo "demo: the word processor with the add-in (script testdata/qzword/demo.qzw)"
work="$build/qzword"
"$root/src/apps/qzword/qzword_run.sh" "$build/src/apps/qzword/qzword" \
  "$build/src/addin/QZWordAddin2Win64.so" "$build/data" "$root/samples" \
  "$root/testdata/qzword/demo.qzw" "$work"
echo "demo: the document was saved as $work/demo.rtf"
echo
echo "demo: a paper from samples/PaperTemplate.rtf through the wizard (script testdata/qzword/paper.qzw)"
paper="$build/qzword-paper"
QZWORD_ARGS=--x86 "$root/src/apps/qzword/qzword_run.sh" "$build/src/apps/qzword/qzword" \
  "$build/src/addin/QZWordAddin2Win64.so" "$build/data" "$root/samples" \
  "$root/testdata/qzword/paper.qzw" "$paper"
echo "demo: the paper was saved as $paper/paper.rtf"
