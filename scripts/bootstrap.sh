#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing. It says in one
# line what it installs; the package manager's own output goes to build/bootstrap.log, shown only
# when the installation fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libssl-dev libpugixml-dev libsqlite3-dev zlib1g-dev libjpeg-dev
  libcurl4-openssl-dev libarchive-dev libarchive-tools libpcre2-dev
  libfreetype-dev libfontconfig-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  log="$root/build/bootstrap.log"
  mkdir -p "$root/build"
  echo "bootstrap: installing ${missing[*]} (the package manager's output: build/bootstrap.log)"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  if ! {
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
  } >"$log" 2>&1; then
    cat "$log" >&2
    echo "bootstrap: the installation failed (log: $log)" >&2
    exit 1
  fi
fi
