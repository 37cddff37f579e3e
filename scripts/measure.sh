#!/usr/bin/env bash
# Measures what the game costs on this machine, SDL build under Xvfb with the
# dummy audio driver, and prints one table:
#   start-up    ms from exec to the first presented frame (median of 7 starts),
#               from the game's own BRAKKON_TIMINGS report
#   memory      resident set (VmRSS) in the menu and in a race at top speed
#   cpu         share of one core over 20 s, idle in the menu and racing with Up held
#   frame       the race frame benchmark against two frame-sized memcpy's
# --peers sets the game instead beside two other Debian games, bumprace and
# chromium-bsu (installed when missing), each started 8 times in turn on one
# Xvfb, and prints per program: ms from exec to the first picture that is not
# all black, read off the screen; CPU and resident memory idle in the menu; and
# whether it ends on SIGTERM; then ours over the better of the two.
# Usage: scripts/measure.sh [--quick] [--peers [--shots DIR]]
#   --quick: 3 starts (of each), 5 s of CPU
#   --shots: keep a picture of each program's menu as it was measured, in DIR
# Other work on the machine skews every figure: measure on a quiet one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
starts=7
cpu_seconds=20
peers=0
peer_starts=8
shots=""
while (($#)); do
  case $1 in
    --quick) starts=3; cpu_seconds=5; peer_starts=3 ;;
    --peers) peers=1 ;;
    --shots) shots=$(realpath "${2:?--shots DIR}"); shift ;;
    *) echo "usage: $0 [--quick] [--peers [--shots DIR]]" >&2; exit 2 ;;
  esac
  shift
done

install_peers() {  # the two games and what reads their windows, when missing
  local missing=() p sudo=()
  for p in bumprace chromium-bsu python3 imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "missing packages: ${missing[*]}; run as root" >&2; exit 1; }
    sudo=(sudo)
  fi
  echo "installing: ${missing[*]}" >&2
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq)
  # The package lists are refreshed only when they turn out to be stale.
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null ||
    { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null; }
}
if ((peers)); then install_peers; fi

"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAKKON_BENCH=ON >/dev/null
game="$build/brakkon"
work=$(mktemp -d)
xvfb_pid=""
game_pid=""
prog_pid=""
poll_pid=""
cleanup() {
  # A killed child's wait fails; that must not leave Xvfb and the folder behind.
  set +e
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  # A peer may ignore SIGTERM, so it gets no second chance here.
  [[ -n $prog_pid ]] && kill -KILL "$prog_pid" 2>/dev/null && wait "$prog_pid" 2>/dev/null
  [[ -n $poll_pid ]] && kill "$poll_pid" 2>/dev/null && wait "$poll_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Against peers the first picture is read off the screen: a black root keeps a
# window that has drawn nothing yet black, rather than showing the root's weave.
black_root=()
if ((peers)); then black_root=(-br); fi
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "${black_root[@]}" 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
# A settings file of its own: the defaults, and none written into ~/.config.
export XDG_CONFIG_HOME="$work/config"

# A copy of the game's folder whose table no short drive beats, so a race ends in the menu.
mkdir -p "$work/game/Data/Save"
cp -r "$build/Data/Res" "$build/Data/Music" "$work/game/Data/"
printf '0\r\n1\r\n1\r\n\r\n\r\n' >"$work/game/Data/Save/options"
for _ in $(seq 10); do printf '\r\n1000000\r\n0\r\n0\r\n' >>"$work/game/Data/Save/hs"; done

start_game() {  # the game in the background, its report in $work/game.log
  (cd "$work/game" && BRAKKON_TIMINGS=1 exec "$game") >"$work/game.log" 2>&1 &
  game_pid=$!
}
stop_game() {
  kill "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=""
}
cpu_ticks() {  # user + system time of the game in clock ticks
  local stat
  stat=$(cat "/proc/$game_pid/stat")
  stat=${stat##*) }
  read -r -a fields <<<"$stat"
  echo $((fields[11] + fields[12]))
}
cpu_percent() {  # share of one core over $cpu_seconds s
  local before after
  before=$(cpu_ticks)
  sleep "$cpu_seconds"
  after=$(cpu_ticks)
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$cpu_seconds" \
    'BEGIN { printf "%.1f", 100 * t / hz / s }'
}
rss_mb() {
  awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$game_pid/status"
}

if ((peers)); then
  # The first picture is read off the screen, the same way for every program:
  # one process finds the window by its WM_CLASS and reads it every 10 ms, as a
  # tool started per look would cost more and take the cores a start needs.
  # It prints the epoch microsecond at which the first read that was not all
  # black began, and the window.
  poller=$(
    cat <<'EOF'
import ctypes as c, sys, time
want, deadline = sys.argv[1].encode(), time.time() + float(sys.argv[2])
x = c.CDLL("libX11.so.6")

class Image(c.Structure):  # the head of an XImage, up to what is read here
    _fields_ = [(n, c.c_int) for n in ("width", "height", "xoffset", "format")] + [("data", c.c_void_p)] + [
        (n, c.c_int) for n in ("byte_order", "unit", "bit_order", "pad", "depth", "bytes_per_line")]

class Attributes(c.Structure):
    _fields_ = ([(n, c.c_int) for n in ("x", "y", "width", "height", "border", "depth")]
                + [("visual", c.c_void_p), ("root", c.c_ulong)]
                + [(n, c.c_int) for n in ("klass", "bit_gravity", "win_gravity", "backing_store")]
                + [("planes", c.c_ulong), ("pixel", c.c_ulong), ("save_under", c.c_int), ("colormap", c.c_ulong),
                   ("map_installed", c.c_int), ("map_state", c.c_int)]
                + [(n, c.c_long) for n in ("all_masks", "own_mask", "no_propagate")]
                + [("override", c.c_int), ("screen", c.c_void_p), ("spare", c.c_char * 64)])

class ClassHint(c.Structure):
    _fields_ = [("name", c.c_void_p), ("klass", c.c_void_p)]

x.XOpenDisplay.restype = c.c_void_p
x.XOpenDisplay.argtypes = [c.c_char_p]
x.XDefaultRootWindow.restype = c.c_ulong
x.XDefaultRootWindow.argtypes = [c.c_void_p]
x.XQueryTree.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(c.c_ulong), c.POINTER(c.c_ulong),
                         c.POINTER(c.POINTER(c.c_ulong)), c.POINTER(c.c_uint)]
x.XGetClassHint.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(ClassHint)]
x.XGetWindowAttributes.argtypes = [c.c_void_p, c.c_ulong, c.POINTER(Attributes)]
x.XGetImage.restype = c.POINTER(Image)
x.XGetImage.argtypes = [c.c_void_p, c.c_ulong, c.c_int, c.c_int, c.c_uint, c.c_uint, c.c_ulong, c.c_int]
x.XDestroyImage.argtypes = [c.POINTER(Image)]
x.XFree.argtypes = [c.c_void_p]
# A window may vanish or change between two requests; such errors only mean "not yet".
ignore = c.CFUNCTYPE(c.c_int, c.c_void_p, c.c_void_p)(lambda display, error: 0)
x.XSetErrorHandler(ignore)
display = x.XOpenDisplay(None) or sys.exit("no display")

def windows():
    root, parent, count = c.c_ulong(), c.c_ulong(), c.c_uint()
    children = c.POINTER(c.c_ulong)()
    if not x.XQueryTree(display, x.XDefaultRootWindow(display), root, parent, children, count):
        return []
    found = [children[i] for i in range(count.value)]
    if children:
        x.XFree(children)
    mine = []
    for window in found:
        hint = ClassHint()
        if x.XGetClassHint(display, window, hint):
            names = [c.string_at(p) for p in (hint.name, hint.klass) if p]
            for p in (hint.name, hint.klass):
                if p:
                    x.XFree(p)
            if want in names:
                mine.append(window)
    return mine

print("ready", flush=True)
attributes = Attributes()
while time.time() < deadline:
    for window in windows():
        if not x.XGetWindowAttributes(display, window, attributes) or attributes.map_state != 2:
            continue
        at = time.time()
        # Only the planes of the window's depth: the padding byte of a pixel is no picture.
        image = x.XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                            (1 << attributes.depth) - 1, 2)
        if not image:
            continue
        size = image.contents.bytes_per_line * image.contents.height
        pixels = c.string_at(image.contents.data, size)
        x.XDestroyImage(image)
        if pixels.count(0) != size:
            print(int(at * 1e6), window, flush=True)
            sys.exit(0)
    time.sleep(0.01)
sys.exit("no picture from " + sys.argv[1])
EOF
  )
  programs=(brakkon bumprace chromium-bsu)
  hz=$(getconf CLK_TCK)
  declare -A firsts owns procs mains rsses exits

  launch() {  # launch <program>: one start in the background, with a home of its own
    local home="$work/home/$1"
    (
      export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run"
      case $1 in
        brakkon) cd "$work/game" && BRAKKON_TIMINGS=1 exec "$game" ;;
        bumprace) exec /usr/games/bumprace --windowed ;;
        # OpenAL's null device: it mixes its sound for no one, as the SDL games do
        # for SDL's dummy driver, rather than finding no device and going silent.
        chromium-bsu) ALSOFT_DRIVERS=null exec /usr/games/chromium-bsu --window --vidmode 2 ;;
      esac
    ) >"$work/$1.log" 2>&1 &
    prog_pid=$!
  }
  ticks() {  # user + system clock ticks from a /proc stat file
    local stat fields
    read -r stat <"$1"
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    echo $((fields[11] + fields[12]))
  }
  exited() {  # exited <pid>: our child stays a zombie until waited for
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    stat=${stat##*) }
    [[ ${stat:0:1} == Z ]]
  }
  first_picture() {  # first_picture <program>: starts it; sets shown_ms, own_ms and window
    local before shown wall
    python3 -c "$poller" "$1" 20 >"$work/shown" &
    poll_pid=$!
    for _ in $(seq 1000); do grep -q ready "$work/shown" && break; sleep 0.01; done
    before=${EPOCHREALTIME/[^0-9]/}
    launch "$1"
    if ! wait "$poll_pid"; then
      poll_pid=""
      echo "$1 showed no picture; it wrote:" >&2
      cat "$work/$1.log" >&2
      exit 1
    fi
    poll_pid=""
    { read -r _ && read -r shown window; } <"$work/shown"
    shown_ms=$(((shown - before + 500) / 1000))
    own_ms=-
    if [[ $1 == brakkon ]]; then
      for _ in $(seq 100); do grep -q 'first frame' "$work/brakkon.log" && break; sleep 0.01; done
      wall=$(grep 'first frame' "$work/brakkon.log") || { cat "$work/brakkon.log" >&2; exit 1; }
      own_ms=$(awk -v a="$before" -v b="${wall##*wall }" 'BEGIN { printf "%.0f", b * 1000 - a / 1000 }')
    fi
  }
  stop_program() {  # SIGTERM, SIGKILL after 2 s; sets exit_ms, - when it had to be killed
    local asked now
    asked=${EPOCHREALTIME/[^0-9]/}
    kill -TERM "$prog_pid" 2>/dev/null || true
    exit_ms=-
    while :; do
      now=${EPOCHREALTIME/[^0-9]/}
      if exited "$prog_pid"; then
        exit_ms=$(((now - asked + 500) / 1000))
        break
      fi
      ((now - asked < 2000000)) || break
      sleep 0.01
    done
    if [[ $exit_ms == - ]]; then kill -KILL "$prog_pid" 2>/dev/null || true; fi
    wait "$prog_pid" 2>/dev/null || true
    prog_pid=""
  }
  measure_start() {  # measure_start <program>: one start, its figures added to the lists
    local p=$1 a b m n
    first_picture "$p"
    sleep 4
    rsses[$p]+=" $(awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$prog_pid/status")"
    a=$(ticks "/proc/$prog_pid/stat")
    m=$(ticks "/proc/$prog_pid/task/$prog_pid/stat")
    sleep "$cpu_seconds"
    b=$(ticks "/proc/$prog_pid/stat")
    n=$(ticks "/proc/$prog_pid/task/$prog_pid/stat")
    if exited "$prog_pid"; then
      echo "$p ended in its menu; it wrote:" >&2
      cat "$work/$p.log" >&2
      exit 1
    fi
    if [[ -n $shots ]]; then import -window "$window" "$shots/$p.png"; fi
    stop_program
    firsts[$p]+=" $shown_ms"
    owns[$p]+=" $own_ms"
    procs[$p]+=" $(awk -v t=$((b - a)) -v hz="$hz" -v s="$cpu_seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')"
    mains[$p]+=" $(awk -v t=$((n - m)) -v hz="$hz" -v s="$cpu_seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }')"
    exits[$p]+=" $exit_ms"
  }
  median() {  # median of the words given; - counts as endless
    printf '%s\n' "$@" | sed 's/^-$/1e12/' | sort -g |
      awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print m }'
  }
  spread() {  # "median (lowest-highest)"
    printf '%s\n' "$@" | sort -n | awk -v m="$(median "$@")" '{ v[NR] = $1 } END { printf "%.0f (%s-%s)", m, v[1], v[NR] }'
  }

  if [[ -n $shots ]]; then mkdir -p "$shots"; fi
  for p in "${programs[@]}"; do mkdir -p "$work/home/$p/run" && chmod 700 "$work/home/$p/run"; done
  # One start of each unmeasured first: every program then starts from the page
  # cache, and chromium-bsu with the shader cache Mesa keeps in its home.
  for p in "${programs[@]}"; do
    first_picture "$p"
    stop_program
  done
  for round in $(seq "$peer_starts"); do
    echo "round $round of $peer_starts" >&2
    for p in "${programs[@]}"; do measure_start "$p"; done
  done

  echo "peers: $(dpkg-query -W -f='${Package} ${Version}  ' bumprace chromium-bsu)"
  echo "$peer_starts starts each, in turn; idle CPU over $cpu_seconds s in the menu, 4 s after its first picture"
  for p in "${programs[@]}"; do printf '%-13s first picture (ms):%s\n' "$p" "${firsts[$p]}"; done
  printf '%-13s own first frame (ms):%s\n\n' brakkon "${owns[brakkon]}"
  row='%-17s %-20s %-17s %-12s %-12s %-12s %s\n'
  # shellcheck disable=SC2059  # one layout for every row
  {
    printf "$row" "" "first picture, ms" "own report, ms" "idle cpu, %" "main thread," "resident," \
      "exit on SIGTERM:"
    printf "$row" "program" "median (range)" "median (range)" "of a core" "% of a core" "MB" "ended, median"
  }
  declare -A score
  for p in "${programs[@]}"; do
    # shellcheck disable=SC2086  # the lists are words by design
    {
      own=-
      [[ $p == brakkon ]] && own=$(spread ${owns[$p]})
      score[$p,first]=$(median ${firsts[$p]})
      score[$p,proc]=$(median ${procs[$p]})
      score[$p,main]=$(median ${mains[$p]})
      score[$p,rss]=$(median ${rsses[$p]})
      score[$p,exit]=$(median ${exits[$p]})
      ended=$(printf '%s\n' ${exits[$p]} | grep -v '^-$' || true)
      if [[ -n $ended ]]; then
        exit_text="$(wc -l <<<"$ended")/$peer_starts, $(median $ended | awk '{ printf "%.0f", $1 }') ms"
      else
        exit_text="0/$peer_starts, killed"
      fi
      # shellcheck disable=SC2059
      printf "$row" "$p" "$(spread ${firsts[$p]})" "$own" "$(printf %.1f "${score[$p,proc]}")" \
        "$(printf %.1f "${score[$p,main]}")" "$(printf %.1f "${score[$p,rss]}")" "$exit_text"
    }
  done
  ratio() {  # ratio <column>: ours over the lower of the two peers, and whether ours is lower
    awk -v o="${score[brakkon,$1]}" -v a="${score[bumprace,$1]}" -v b="${score[chromium-bsu,$1]}" 'BEGIN {
      best = a < b ? a : b
      if (o >= 1e12 && best >= 1e12) { print "- (no)"; exit }
      if (best >= 1e12) { print "0.00 (yes)"; exit }
      if (best == 0) { print (o == 0 ? "- (tie)" : "- (no)"); exit }
      printf "%.2f (%s)", o / best, o < best ? "yes" : "no" }'
  }
  # shellcheck disable=SC2059
  printf "$row" "ours / best peer" "$(ratio first)" "" "$(ratio proc)" \
    "$(ratio main)" "$(ratio rss)" "$(ratio exit)"
  echo "(lower is better; yes: ours beats the better of the two peers)"
  exit 0
fi

# Start-up: the wall clock before exec against the game's wall clock at its first frame.
startups=()
phases=""
for _ in $(seq "$starts"); do
  sync
  before=$(date +%s.%N)
  start_game
  for _ in $(seq 100); do grep -q 'first frame' "$work/game.log" && break; sleep 0.05; done
  line=$(grep 'first frame' "$work/game.log") || { cat "$work/game.log" >&2; exit 1; }
  shown=${line##*wall }
  startups+=("$(awk -v a="$before" -v b="$shown" 'BEGIN { printf "%.0f", (b - a) * 1000 }')")
  phases=$(grep 'timings' "$work/game.log")
  stop_game
done
startup=$(printf '%s\n' "${startups[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')

# The menu, once it has slid in and stands still.
start_game
window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Brakkon$' | head -n1)
sleep 4
menu_rss=$(rss_mb)
menu_cpu=$(cpu_percent)

# A race: Start Game, the first car, past the banner, then Up held.
xdotool windowfocus --sync "$window" 2>/dev/null || true
for _ in 1 2; do
  xdotool keydown Return; sleep 0.15; xdotool keyup Return; sleep 1.5
done
sleep 2.5
xdotool keydown Up
sleep 2
race_cpu=$(cpu_percent)
race_rss=$(rss_mb)
xdotool keyup Up
stop_game

ratio=$("$build/brakkon_race_bench" --benchmark_min_time=1 2>/dev/null |
  awk '/^ratio/ { print $7 }')

echo "start-up phases of the last start (ms since exec; cpu = processor time used):"
echo "$phases" | sed 's/^brakkon: timings: /  /'
printf 'start-ups (ms): %s\n\n' "${startups[*]}"
printf '%-34s %10s %8s\n' "measure" "value" "goal"
printf '%-34s %10s %8s\n' "start-up to first frame (ms)" "$startup" "100"
printf '%-34s %10s %8s\n' "resident memory, menu (MB)" "$menu_rss" "22"
printf '%-34s %10s %8s\n' "resident memory, race (MB)" "$race_rss" "22"
printf '%-34s %10s %8s\n' "cpu idle in the menu (% of a core)" "$menu_cpu" "1.0"
printf '%-34s %10s %8s\n' "cpu racing, Up held (% of a core)" "$race_cpu" "3"
printf '%-34s %10s %8s\n' "race frame / memcpy pair" "$ratio" "2.5"
