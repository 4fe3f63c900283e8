#!/bin/sh
# Packs an exported library: pack_wvpk.sh BASE makes BASE.wvpk, a 7z archive of BASE.wvdt and
# the folder BASE.files, beside them. The archive is written under a temporary name and renamed
# when complete, so a failed run leaves no half package.
set -eu
if [ "$#" -ne 1 ] || [ -z "$1" ]; then
  echo "usage: pack_wvpk.sh BASE" >&2
  exit 2
fi
base=$1
dir=$(dirname -- "$base")
name=$(basename -- "$base")
[ -f "$base.wvdt" ] || { echo "pack_wvpk.sh: $base.wvdt is missing" >&2; exit 1; }
[ -d "$base.files" ] || { echo "pack_wvpk.sh: $base.files is missing" >&2; exit 1; }
command -v bsdtar >/dev/null 2>&1 || { echo "pack_wvpk.sh: bsdtar (libarchive-tools) is missing" >&2; exit 1; }
tmp=$(mktemp "$dir/.$name.wvpk.XXXXXX")
trap 'rm -f -- "$tmp"' EXIT
bsdtar --format 7zip -cf "$tmp" -C "$dir" -- "$name.wvdt" "$name.files"
mv -f -- "$tmp" "$base.wvpk"
trap - EXIT
