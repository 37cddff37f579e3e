#!/usr/bin/env bash
# Installs what is missing, builds the game and its data, and starts the game in
# its folder (build/). Neither the tests nor what they need are built or installed.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh" --game "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cd "$root/build"
exec ./brakkon
