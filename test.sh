#!/usr/bin/env bash
# Installs what is missing, builds, checks the formatting and clang-tidy
# (scripts/lint.sh), and runs every test: once in the normal build (with the
# real-window tests under Xvfb), once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
jobs="$(nproc)"

echo "== Only the SDL platform talks to the system"
"$root/scripts/check_includes.sh"

echo "== Build (build/)"
"$root/scripts/setup.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== Formatting and clang-tidy, with build/'s compile commands"
"$root/scripts/lint.sh" "$root/build"

echo "== Test (build/)"
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

echo "== Build and test with -fsanitize=address,undefined (build-asan/)"
"$root/scripts/setup.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DBRAKKON_SANITIZE=ON
(cd "$root/build-asan" && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$jobs" -LE e2e)
