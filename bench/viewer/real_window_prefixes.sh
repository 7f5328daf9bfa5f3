#!/usr/bin/env bash
# The word search in the real window, on a real dictionary: for sampled
# prefixes of its headwords, typed with xdotool into the viewer in Xvfb under
# matchbox, the highlighted row (read over AT-SPI) must be the first headword
# at or after the prefix, found here by a search of our own over the files.
#
#   bench/viewer/real_window_prefixes.sh BUILD_DIR DATA.sdd [COUNT [SEED]]
#
# Prints one line per miss and "N prefixes, M misses".
set -euo pipefail
build=$(cd "$1" && pwd)
data=$(realpath "$2")
count=${3:-200}
seed=${4:-1}
here=$(cd "$(dirname "$0")" && pwd)
selected=$here/../../tests/viewer/search/selected_headword.py

work=$(mktemp -d "${TMPDIR:-/tmp}/sendalo-prefixes-XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run SENDALO_INI=$work/sendalo.ini
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_IM_MODULE

# The prefixes and their expected rows, from the files themselves: every
# headword in index order, the order's rule (ASCII letters folded, a lead byte
# and its trail one character), a lower bound of our own.
python3 - "$data" "${data%.sdd}.sdx" "$count" "$seed" >"$work/cases" <<'PY'
import bisect, random, struct, sys
data, index, count, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
raw = bytes(b ^ 0x5A for b in open(data, 'rb').read())
idx = open(index, 'rb').read()
offsets = struct.unpack('<%dI' % (len(idx) // 4), idx[:len(idx) // 4 * 4])
def line(o):
    chunk = raw[o:o + 256]
    for end, b in enumerate(chunk):
        if b in (10, 13):
            return chunk[:end]
    return chunk
def values(key):
    out, i = [], 0
    while i < len(key):
        b = key[i]
        if 0x81 <= b <= 0xFE and i + 1 < len(key):
            out.append(b * 256 + key[i + 1]); i += 2
        else:
            out.append(b + 32 if 0x41 <= b <= 0x5A else b); i += 1
    return out
lines = [line(o) for o in offsets]
keys = [values(l.rstrip(b' \t\r\n\x0b\x0c')) for l in lines]
rng = random.Random(seed)
made = 0
while made < count:
    word = lines[rng.randrange(len(lines))].decode('cp949', 'replace').strip()
    if not word or not all(32 < ord(c) < 127 or c == ' ' for c in word):
        continue  # typed by xdotool as ASCII
    prefix = word[:rng.randint(1, min(len(word), 8))].rstrip()
    if not prefix:
        continue
    at = bisect.bisect_left(keys, values(prefix.encode('cp949')))
    expected = lines[at].decode('cp949', 'replace') if at < len(lines) else ''
    print(prefix + '\t' + expected.rstrip())
    made += 1
PY

"$build/viewer/sendalo" --register 시험사전 "$data" >/dev/null
exec {displayFd}<> <(:)
Xvfb -displayfd "$displayFd" -screen 0 480x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 -u "$displayFd" display
export DISPLAY=:$display
matchbox-window-manager -use_titlebar yes >/dev/null 2>&1 &
pids+=($!)
eval "$(dbus-launch --sh-syntax)"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$build/viewer/sendalo" --open 시험사전 >"$work/viewer.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool search --onlyvisible --name '^센달로-시험사전$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 0.5
xdotool key ctrl+f
sleep 1

misses=0 total=0
while IFS=$'\t' read -r prefix expected; do
  xdotool key ctrl+a BackSpace
  xdotool type --delay 30 -- "$prefix"
  got=
  for _ in $(seq 30); do
    sleep 0.1
    got=$(/usr/bin/python3 "$selected" 2>/dev/null || true)
    [ "$got" = "$expected" ] && break
  done
  total=$((total + 1))
  if [ "$got" != "$expected" ]; then
    misses=$((misses + 1))
    printf 'miss: %q: highlighted %q, expected %q\n' "$prefix" "$got" "$expected"
  fi
done <"$work/cases"
echo "$total prefixes, $misses misses"
