#!/usr/bin/env bash
# qzword, the stand-in word processor in a terminal, with everything it needs set up: a user
# folder of its own (kept between runs, so settings and chosen styles stay) holding the add-in's
# data files, the system settings of the installation (the help file and web addresses that Help
# and Find Duplicates open), the sample name lists and the sample styles where the add-in reads
# them; the add-in registered (with --web the web add-in host, loaded in its place); the sample
# library served by the main application. Commands are typed, or
# come from SCRIPT ("help" lists them, "quit" ends). Documents are saved where their names say,
# relative to the current folder.
#
#   scripts/qzword.sh [--web | --x86] [--brief] [SCRIPT]
#
# QZ_BUILD names the build folder (build/release, which scripts/demo.sh makes; build/test when
# only that one holds qzword), QZWORD_HOME the user folder (QZ_BUILD/qzword-home). QZWORD,
# QZWORD_LIBRARY, QZWORD_DATA and QZWORD_SAMPLES name the program, the add-in's library, the data
# folder and the samples folder when they are not the build's and the source tree's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QZ_BUILD:-$root/build/release}
if [ -z "${QZ_BUILD:-}" ] && [ ! -x "$build/src/apps/qzword/qzword" ] &&
   [ -x "$root/build/test/src/apps/qzword/qzword" ]; then
  build=$root/build/test
fi
library=$build/src/addin/QZWordAddin2Win64.so
x86=
for arg in "$@"; do
  case $arg in
    --web) library=$build/src/webhost/QZWebWordAddinHost.so ;;
    --x86) x86=1 ;;
  esac
done
qzword=${QZWORD:-$build/src/apps/qzword/qzword}
library=${QZWORD_LIBRARY:-$library}
data=${QZWORD_DATA:-$build/data}
samples=${QZWORD_SAMPLES:-$root/samples}
home=${QZWORD_HOME:-$build/qzword-home}
for file in "$qzword" "$library" "$data/WORDCustomUI.dat" "$data/SysConfig.dat"; do
  if [ ! -e "$file" ]; then
    echo "qzword: $file is missing; scripts/demo.sh builds it" >&2
    exit 2
  fi
done
mkdir -p "$home/home"
# The cache holds the message bus's sockets, whose paths must stay short (108 bytes at most): a
# folder of its own under the temporary folder rather than under the user folder.
cache=$(mktemp -d "${TMPDIR:-/tmp}/qzw.XXXXXX")
trap 'rm -rf "$cache"' EXIT
export HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$cache"
unset XDG_RUNTIME_DIR XDG_DOCUMENTS_DIR
config="$XDG_CONFIG_HOME/Bibrix/Config"
mkdir -p "$config" "$XDG_CONFIG_HOME/Bibrix/Styles"
# The installation's files are the build's; what the user may have changed stays.
cp "$data/WORDCustomUI.dat" "$data/UnicodeMap.dat" "$data/SysConfig.dat" "$config/"
# The x86 build reads the ribbon description under its own name.
if [ -n "$x86" ]; then cp "$data/WORDCustomUI.dat" "$config/WordCustomUI.dat"; fi
cp -n "$samples"/*.dat "$config/"
cp -n "$samples"/styles/*.qzs "$XDG_CONFIG_HOME/Bibrix/Styles/"
status=0
"$qzword" --registry "$home/Registry.xml" --data "$data" --library "$samples/references.xml" \
  --register "$library" "$@" || status=$?
exit $status
