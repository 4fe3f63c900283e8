#!/bin/sh
# Times qzexport as a whole process on a generated library of about 50 MB, beside SQLite's own
# VACUUM INTO of the same library without syncs, as the export writes its copy (the floor of
# writing the copy afresh). The packer is a stand-in
# that makes an empty package, so that the export itself is timed, not the archiver.
#
#   bench/export_bench.sh BUILD_DIR [RUNS]
#
# BUILD_DIR is a Release build with qzexport and qzexportgen; the sqlite3 program is needed for
# the floor. Prints the median wall time of each in seconds.
set -eu
build=${1:?usage: export_bench.sh BUILD_DIR [RUNS]}
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
"$build/bench/qzexportgen" --out "$work/lib.qzl"
printf '#!/bin/sh\n: > "$1.wvpk"\n' > "$work/packer.sh"
chmod +x "$work/packer.sh"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
timed() {
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

echo "library: $(du -m "$work/lib.qzl" | cut -f1) MB"
for i in $(seq "$runs"); do
  timed "$build/src/tools/export/qzexport" --packer="$work/packer.sh" "$work/lib.qzl"
  rm -f "$work"/lib_*.wvpk
done | median | sed 's/^/qzexport wall s: /'
if command -v sqlite3 >/dev/null 2>&1; then
  for i in $(seq "$runs"); do
    rm -f "$work/floor.db"
    timed sqlite3 "$work/lib.qzl" "PRAGMA synchronous = OFF; VACUUM INTO '$work/floor.db'"
  done | median | sed 's/^/VACUUM INTO wall s: /'
fi
