#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (only those that
# are missing), then configures and builds one build tree.
# Usage: scripts/setup.sh [--game] <build-dir> [extra cmake arguments...]
#   --game  only what playing needs: the game's packages, a tree without its tests,
#           and of it only the game and the data it reads (as ./play.sh does).
set -euo pipefail

# What configuring the tree and building the game and its data need. The score
# server's libraries are among them: its folder is configured in every tree.
GAME_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libsdl2-dev libxmp-dev libcurl4-openssl-dev libboost-dev libsqlite3-dev libpq-dev
  libcairo2-dev libfmt-dev libinih-dev fonts-dejavu-core fonts-play
)
# Everything, the tests' tools and servers included.
PACKAGES=(
  "${GAME_PACKAGES[@]}"
  libcpp-httplib-dev wrk postgresql postgresql-client nginx openssl lintian systemd
  googletest libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick openbox
  desktop-file-utils appstream
  clang-format clang-tidy
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "Missing packages: ${missing[*]}" >&2
      echo "Run as root or install sudo, or install them yourself." >&2
      exit 1
    fi
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The game's target depends on the bake of Data/ and on the default saves.
targets=()
testing=ON
if [ "${1:-}" = --game ]; then
  PACKAGES=("${GAME_PACKAGES[@]}")
  targets=(--target brakkon)
  testing=OFF
  shift
fi
build="${1:?build directory}"
shift
install_missing
# Set every time: ./play.sh configures build/ without the tests, ./test.sh with them.
cmake -S "$root" -B "$build" -G Ninja -DBUILD_TESTING="$testing" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
