#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config g++ clang libclang-rt-14-dev
  # libraries
  nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev libglib2.0-bin
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3
  postgresql libpq-dev
  xvfb xauth webkit2gtk-driver imagemagick fonts-dejavu-core fonts-noto-color-emoji
  ca-certificates
  # screenshots: the shop's language and a fixed clock
  locales faketime
)

SUDO=""
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then SUDO="sudo"; fi

# need_root WHAT COMMAND: without root and without sudo nothing can be
# installed: say what root has to run, and stop.
need_root() {
  if [ "$(id -u)" -ne 0 ] && [ -z "$SUDO" ]; then
    echo "install-deps.sh: $1 needs root (sudo is not available)." >&2
    echo "Run as root, then run this again:" >&2
    echo "  $2" >&2
    exit 1
  fi
}

missing=()
# Node.js ships with the machine image (with its own npm); only fall back to
# Debian's packages where it is absent.
if ! command -v node >/dev/null 2>&1; then PACKAGES+=(nodejs npm); fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  need_root "packages are missing and installing them" \
    "apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The screenshots are taken in the shop's language, Brazilian Portuguese.
if ! locale -a 2>/dev/null | grep -qiE '^pt_BR\.utf-?8$'; then
  need_root "the pt_BR.UTF-8 locale is missing and making it" \
    "echo 'pt_BR.UTF-8 UTF-8' >> /etc/locale.gen && locale-gen"
  grep -qE '^pt_BR\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
    echo 'pt_BR.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen
fi

# The hosted-database peer used by the tests and by `make run` (Node, with
# the PostgreSQL client from npm, pinned by its lock file).
HERE="$(cd "$(dirname "$0")/.." && pwd)"
"$HERE/tests/hosted-peer/install.sh"
