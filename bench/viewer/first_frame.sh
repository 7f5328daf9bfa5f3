#!/bin/bash
# Time from start to the viewer's first frame under Wayland and under X, side
# by side on one machine: RUNS starts on each (default 20), their medians.
#
#   bench/viewer/first_frame.sh BUILD_DIR [RUNS]
#
# Wayland: the phone compositor (phoc, headless, pixman, 720x1440 at scale 2,
# a seat of a virtual pointer and keyboard, as the phone session test has it).
# X: Xvfb at 720x1440 under matchbox, Qt at scale 2 (the same pixels painted).
# The times come from inside the viewer (first_frame_probe.c, preloaded): the
# QApplication made, the first native window, the first flush of a window's
# backing store; from the wall clock read just before the viewer starts.
# The viewer opens no dictionary (a settings file of its own, empty).
set -u
B=$(cd "${1:?build dir}" && pwd); RUNS=${2:-20}
HERE=$(cd "$(dirname "$0")" && pwd); PHONE=$HERE/../../tests/phone
for tool in phoc Xvfb matchbox-window-manager wtype wayland-scanner gcc; do
  command -v "$tool" >/dev/null || { echo "first_frame.sh: $tool is not installed" >&2; exit 2; }
done
OUT=$(mktemp -d "${TMPDIR:-/tmp}/first-frame-XXXXXX"); mkdir -p "$OUT/run" "$OUT/home" && chmod 700 "$OUT/run"
GROUPS_STARTED=()
cleanup() { for g in "${GROUPS_STARTED[@]}"; do kill -- -"$g" 2>/dev/null; done; rm -rf "$OUT"; }
trap cleanup EXIT
gcc -shared -fPIC -O2 -o "$OUT/probe.so" "$HERE/first_frame_probe.c" -ldl || exit 1
wayland-scanner client-header "$PHONE/wlr-virtual-pointer-unstable-v1.xml" "$OUT/vp.h" &&
wayland-scanner private-code "$PHONE/wlr-virtual-pointer-unstable-v1.xml" "$OUT/vp.c" &&
gcc -O2 -I"$OUT" -o "$OUT/vptr" "$PHONE/vptr.c" "$OUT/vp.c" -lwayland-client || exit 1
export HOME=$OUT/home XDG_CONFIG_HOME=$OUT/home/.config XDG_CACHE_HOME=$OUT/home/.cache
export SENDALO_INI=$OUT/sendalo.ini XDG_RUNTIME_DIR=$OUT/run
unset DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM WAYLAND_DISPLAY DISPLAY QT_SCALE_FACTOR

# The two sessions, each in a process group of its own.
setsid bash -c "
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WAYLAND_DISPLAY= phoc -C '$PHONE/phoc.ini' > '$OUT/phoc.log' 2>&1 &
  for i in \$(seq 50); do [ -S '$OUT/run/wayland-0' ] && break; sleep 0.1; done
  export WAYLAND_DISPLAY=wayland-0
  mkfifo '$OUT/vptr.fifo'; '$OUT/vptr' < '$OUT/vptr.fifo' > /dev/null 2>&1 & sleep 100000 > '$OUT/vptr.fifo' &
  sleep 0.3; wtype -s 100000000 > /dev/null 2>&1 &
  Xvfb :57 -screen 0 720x1440x24 -nolisten tcp > '$OUT/xvfb.log' 2>&1 &
  sleep 0.5; DISPLAY=:57 matchbox-window-manager -use_titlebar no > /dev/null 2>&1 &
  wait" &
GROUPS_STARTED+=($!)
sleep 2

one() {  # one PLATFORM: the probe's lines of one start
  local log=$OUT/probe.log; rm -f "$log"
  local env=(FIRST_FRAME_LOG="$log" LD_PRELOAD="$OUT/probe.so")
  if [ "$1" = wayland ]; then env+=(QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-0)
  else env+=(QT_QPA_PLATFORM=xcb DISPLAY=:57 QT_SCALE_FACTOR=2); fi
  env "${env[@]}" FIRST_FRAME_T0_NS="$(date +%s%N)" "$B/viewer/sendalo" > /dev/null 2>&1 &
  local pid=$!
  for i in $(seq 100); do grep -q '^frame' "$log" 2>/dev/null && break; sleep 0.05; done
  sleep 0.3; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
  tr '\n' ' ' < "$log"; echo
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one wayland > /dev/null; one x > /dev/null   # the caches warm
for run in $(seq "$RUNS"); do
  echo "wayland $(one wayland)" >> "$OUT/all"
  echo "x $(one x)" >> "$OUT/all"
done
printf '%-8s %8s %8s %8s %8s  (ms, medians of %s; create->frame = the first frame after the window is made)\n' platform app create frame create-\>frame "$RUNS"
for p in wayland x; do
  col() { grep "^$p " "$OUT/all" | awk -v k="$1" '{ for (i = 2; i < NF; i += 2) if ($i == k) print $(i + 1) }' | median; }
  gap=$(grep "^$p " "$OUT/all" | awk '{ for (i = 2; i < NF; i += 2) t[$i] = $(i + 1); if ("frame" in t && "create" in t) print t["frame"] - t["create"]; delete t }' | median)
  printf '%-8s %8s %8s %8s %8s\n' "$p" "$(col app)" "$(col create)" "$(col frame)" "$gap"
done
[ -n "${FIRST_FRAME_RAW:-}" ] && cat "$OUT/all"
exit 0
