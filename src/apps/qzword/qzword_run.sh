#!/usr/bin/env bash
# Runs a qzword script in a fresh user folder: the add-in's data files, the sample name lists and
# styles installed where the add-in reads them, the add-in's library registered. The script may
# name the work folder as @WORK@ and the samples folder as @SAMPLES@. QZWORD_ARGS adds options to
# qzword's command line (such as --x86). Without a golden file the output is printed; with one it
# is compared (QZ_WRITE_GOLDEN=1 writes it instead).
#
#   qzword_run.sh QZWORD LIBRARY DATA SAMPLES SCRIPT WORK [GOLDEN]
set -euo pipefail
qzword=$1 library=$2 data=$3 samples=$4 script=$5 work=$6 golden=${7:-}
rm -rf "$work"
mkdir -p "$work/home"
# The cache holds the message bus's sockets, whose paths must stay short (108 bytes at most): a
# folder of its own under the temporary folder rather than under the work folder.
cache=$(mktemp -d "${TMPDIR:-/tmp}/qzw.XXXXXX")
trap 'rm -rf "$cache"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$cache"
unset XDG_RUNTIME_DIR XDG_DOCUMENTS_DIR
config="$XDG_CONFIG_HOME/Bibrix/Config"
mkdir -p "$config" "$XDG_CONFIG_HOME/Bibrix/Styles"
cp "$data/WORDCustomUI.dat" "$data/UnicodeMap.dat" "$config/"
cp "$samples"/*.dat "$config/"
# The x86 build reads the ribbon description under its own name.
case " ${QZWORD_ARGS:-} " in *" --x86 "*) cp "$data/WORDCustomUI.dat" "$config/WordCustomUI.dat" ;; esac
cp "$samples"/styles/*.qzs "$XDG_CONFIG_HOME/Bibrix/Styles/"
sed -e "s|@WORK@|$work|g" -e "s|@SAMPLES@|$samples|g" "$script" >"$work/script.qzw"
# The script comes through a pipe, as from a terminal that nobody watches.
"$qzword" --registry "$work/Registry.xml" --data "$data" --library "$samples/references.xml" \
  --register "$library" ${QZWORD_ARGS:-} <"$work/script.qzw" >"$work/out.txt" 2>"$work/err.txt" || {
  cat "$work/out.txt" "$work/err.txt"
  echo "qzword_run: qzword failed" >&2
  exit 1
}
if [ -z "$golden" ]; then
  cat "$work/out.txt"
elif [ "${QZ_WRITE_GOLDEN:-}" = 1 ]; then
  cp "$work/out.txt" "$golden"
else
  diff -u "$golden" "$work/out.txt"
fi
