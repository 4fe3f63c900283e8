#!/usr/bin/env bash
# Runs a qzword script through scripts/qzword.sh in a fresh user folder (WORK), with the given
# program, add-in library, data and samples folders. The script may name the work folder as
# @WORK@ and the samples folder as @SAMPLES@. QZWORD_ARGS adds options to qzword's command line
# (such as --x86). Without a golden file the output goes where this script's goes (a terminal
# shows the progress in place); with one it is compared (QZ_WRITE_GOLDEN=1 writes it instead).
#
#   qzword_run.sh QZWORD LIBRARY DATA SAMPLES SCRIPT WORK [GOLDEN]
set -euo pipefail
qzword=$1 library=$2 data=$3 samples=$4 script=$5 work=$6 golden=${7:-}
root=$(cd "$(dirname "$0")/../../.." && pwd)
rm -rf "$work"
mkdir -p "$work"
sed -e "s|@WORK@|$work|g" -e "s|@SAMPLES@|$samples|g" "$script" >"$work/script.qzw"
run() {
  QZWORD=$qzword QZWORD_LIBRARY=$library QZWORD_DATA=$data QZWORD_SAMPLES=$samples QZWORD_HOME=$work \
    "$root/scripts/qzword.sh" ${QZWORD_ARGS:-} <"$work/script.qzw"
}
# The script comes through a pipe, as from a terminal that nobody watches.
if [ -z "$golden" ]; then
  run || {
    echo "qzword_run: qzword failed" >&2
    exit 1
  }
  exit 0
fi
run >"$work/out.txt" 2>"$work/err.txt" || {
  cat "$work/out.txt" "$work/err.txt"
  echo "qzword_run: qzword failed" >&2
  exit 1
}
if [ "${QZ_WRITE_GOLDEN:-}" = 1 ]; then
  cp "$work/out.txt" "$golden"
else
  diff -u "$golden" "$work/out.txt"
fi
