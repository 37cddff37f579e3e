#!/usr/bin/env bash
# The habits the tools keep: every C++ file as .clang-format lays it out, and the
# sources of the game, the server and the tools clean under .clang-tidy.
# Usage: scripts/lint.sh [BUILD_DIR]   (default build/)
# BUILD_DIR must have been built: its compile_commands.json and ninja's dependency
# records say what each file is compiled with and reads. A file clang-tidy passed is
# checked again only when something it reads changed (see scripts/lint_tidy.py).
# Exits non-zero on any finding.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
status=0

echo "== clang-format"
cd "$root"
if ! find src server tools tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 -r -n 16 -P "$(nproc)" clang-format --dry-run -Werror; then
  echo "FAIL: laid out otherwise than .clang-format says; clang-format -i FILE fixes it" >&2
  status=1
fi

echo "== clang-tidy"
python3 "$root/scripts/lint_tidy.py" "$build" || status=1
exit "$status"
