#!/usr/bin/env bash
# Only the SDL platform talks to the system: outside src/platform/sdl a source
# may include the C++ standard library, {fmt}, and (in the settings reader
# only) inih. Anything else fails, so a new system dependency is a decision
# made here, not an accident. (The direction between the game's own layers is
# kept by the build itself: see brakkon_layer in CMakeLists.txt.)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

std='algorithm|any|array|atomic|bit|bitset|cassert|cctype|cerrno|cfloat|charconv|chrono|cinttypes|climits|cmath|compare|concepts|condition_variable|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|deque|exception|filesystem|fstream|functional|initializer_list|iomanip|ios|iosfwd|iostream|istream|iterator|limits|list|map|memory|mutex|new|numbers|numeric|optional|ostream|queue|random|ranges|ratio|set|source_location|span|sstream|stdexcept|string|string_view|system_error|thread|tuple|type_traits|typeinfo|unordered_map|unordered_set|utility|variant|vector'
allowed="^(${std}|fmt/[a-z_]+\.h)$"

status=0
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#include <([^>]+)>.*/\1/' <<<"${line#*:}")
  rel=${file#"$root"/}
  [[ $header =~ $allowed ]] && continue
  [[ $rel == src/shell/settings.cpp && $header == ini.h ]] && continue
  echo "FAIL: $rel includes <$header>, which only src/platform/sdl may include" >&2
  status=1
done < <(grep -rnE '^\s*#\s*include\s*<' "$root/src" --include='*.h' --include='*.cpp' |
         grep -v "^$root/src/platform/sdl/" | cut -d: -f1,3-)
exit $status
