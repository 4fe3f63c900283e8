#!/usr/bin/env bash
# Release build, then the main road on the sample data: the sample document formatted with each
# sample style (RTF documents under build/release/demo), and the word processor in a terminal
# with the add-in loaded: three citations inserted from the sample library, formatted with the
# numbered and then the author-date sample style, the document saved as RTF and shown, then the
# Format dialog shown on the terminal and answered by the script; and, under the x86 build's
# rules, a paper made from samples/PaperTemplate.rtf through the paper-template wizard answered
# by a script (its dialogs shown by their names and the answers given, not as forms), saved as
# RTF; last, the web add-in host loaded through its registration, with
# qzword as its ribbon front end and the main application inserting a citation through the
# host's window, the document saved. The build shows its progress (its own output in full only
# when it fails); the demo ends with the list of the documents it wrote. QZ_JOBS sets the build's
# parallel jobs (all processors when unset).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/bootstrap.sh"
. "$root/scripts/build-env.sh"
build="$root/build/release"
log="$build/build.log"
mkdir -p "$build"

# The build's "[n/m]" steps as one line rewritten in place on a terminal, or a line at every
# tenth of the way elsewhere.
progress() {
  local line shown=-1 tenth
  while IFS= read -r line; do
    # ninja's own glob check before the build counts steps of its own
    [[ $line == *"Re-checking globbed directories"* ]] && continue
    [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] || continue
    if [ -t 1 ]; then
      printf '\rdemo: building, step %s of %s\033[K' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    else
      tenth=$((BASH_REMATCH[1] * 10 / BASH_REMATCH[2]))
      if [ "$tenth" != "$shown" ]; then
        shown=$tenth
        echo "demo: building, step ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]}"
      fi
    fi
  done
  if [ -t 1 ]; then echo; fi
}

echo "demo: building qzdemo and qzword (Release, in $build; a first build takes several minutes)"
if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_TESTS=OFF \
       -DQZ_BENCH=OFF -DQZ_DATA_KEY=000102030405060708090A0B0C0D0E0F >"$log" 2>&1 ||
   ! cmake --build "$build" --parallel "${QZ_JOBS:-$(nproc)}" --target qzdemo qzword 2>&1 |
     tee -a "$log" | progress; then
  cat "$log"
  echo "demo: the build failed (log: $log)" >&2
  exit 1
fi
echo "demo: built"
"$build/src/demo/qzdemo" "$root/samples" "$build/demo"
echo
echo "demo: the word processor with the add-in (script testdata/qzword/demo.qzw)"
work="$build/qzword"
"$root/src/apps/qzword/qzword_run.sh" "$build/src/apps/qzword/qzword" \
  "$build/src/addin/QZWordAddin2Win64.so" "$build/data" "$root/samples" \
  "$root/testdata/qzword/demo.qzw" "$work"
echo
echo "demo: a paper from samples/PaperTemplate.rtf through the wizard (script testdata/qzword/paper.qzw)"
paper="$build/qzword-paper"
QZWORD_ARGS="--x86 --brief" "$root/src/apps/qzword/qzword_run.sh" "$build/src/apps/qzword/qzword" \
  "$build/src/addin/QZWordAddin2Win64.so" "$build/data" "$root/samples" \
  "$root/testdata/qzword/paper.qzw" "$paper"
echo
echo "demo: the web add-in host with qzword as its ribbon front end (script testdata/qzword/web.qzw)"
web="$build/qzword-web"
QZWORD_ARGS=--web "$root/src/apps/qzword/qzword_run.sh" "$build/src/apps/qzword/qzword" \
  "$build/src/webhost/QZWebWordAddinHost.so" "$build/data" "$root/samples" \
  "$root/testdata/qzword/web.qzw" "$web"
echo
echo "demo: the documents written"
for document in "$build"/demo/*.rtf "$work/demo.rtf" "$paper/paper.rtf" "$web/web.rtf"; do
  echo "  $document"
done
