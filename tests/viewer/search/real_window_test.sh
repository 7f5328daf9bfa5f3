#!/usr/bin/env bash
# The word search in the real program, as a person meets it: an X server
# (Xvfb) with the handheld window manager (matchbox), keys from xdotool, the
# entry shown read back through the clipboard (xclip), the highlighted row
# through AT-SPI.
#
#   real_window_test.sh keys  BUILD_DIR [OUT_DIR]   type, Down, Enter, then Ctrl+Down at once
#   real_window_test.sh ibus  BUILD_DIR [OUT_DIR]   사랑 through ibus-hangul, 랑 still composing
#
# Exits 77 (a skip) only when a tool it needs is missing. Screenshots go to
# OUT_DIR when one is given.
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
out=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

need=(Xvfb matchbox-window-manager xdotool xclip iconv)
[ "$mode" = ibus ] && need+=(ibus-daemon dbus-launch gsettings /usr/bin/python3)
for tool in "${need[@]}"; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ "$mode" = ibus ]; then
  ibus list-engine >/dev/null 2>&1 || true
  [ -e /usr/share/ibus/component/hangul.xml ] || { echo "SKIP: ibus-hangul is not installed"; exit 77; }
  /usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')" 2>/dev/null ||
    { echo "SKIP: AT-SPI for python (gir1.2-atspi-2.0, python3-gi) is not installed"; exit 77; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/sendalo-xvfb-XXXXXX")
pids=()
cleanup() {
  [ "$mode" = ibus ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && timeout 5 ibus exit >/dev/null 2>&1 || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A home of the test's own: settings, the single-instance lock, ibus and
# dconf stay in it.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export SENDALO_INI=$work/sendalo.ini
unset QT_QPA_PLATFORM WAYLAND_DISPLAY # the X server below, whatever the suite runs on

failures=0
check() { # what, got, expected
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: got '$2', expected '$3'"; failures=$((failures + 1)); fi
}
shot() { [ -n "$out" ] && mkdir -p "$out" && import -window root "$out/$1.png" 2>/dev/null || true; }
waitFor() { # seconds, command...
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}

# A dictionary with homographs: 사과 seven times, in order.
{
  for w in 가다 나무 바다 사; do printf '%s\r\n%s 뜻\r\n\r\n' "$w" "$w"; done
  for i in 1 2 3 4 5 6 7; do printf '사과\r\n사과 뜻 %s\r\n\r\n' "$i"; done
  for w in 사람 사랑 사랑니 아이 코 코끼리 코드 콜라 하늘 apple banana; do printf '%s\r\n%s 뜻\r\n\r\n' "$w" "$w"; done
} | iconv -f UTF-8 -t CP949 >"$work/dic.txt"
"$build/converter/sendaki" convert "$work/dic.txt" --data "$work/dic.sdd" --index "$work/dic.sdx" >/dev/null
"$build/viewer/sendalo" --register 작은사전 "$work/dic.sdd" >/dev/null

# The server picks a free display and says which.
exec {displayFd}<> <(:)
Xvfb -displayfd "$displayFd" -screen 0 480x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 -u "$displayFd" display || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$display
matchbox-window-manager -use_titlebar yes >"$work/wm.log" 2>&1 &
pids+=($!)
sleep 0.5

if [ "$mode" = ibus ]; then
  eval "$(dbus-launch --sh-syntax)"
  export QT_IM_MODULE=ibus QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  gsettings set org.freedesktop.ibus.engine.hangul hangul-keyboard 2
  gsettings set org.freedesktop.ibus.engine.hangul initial-input-mode hangul
  ibus-daemon --daemonize --xim --replace --panel=disable
  waitFor 10 ibus engine hangul || { echo "FAIL: ibus did not take the Hangul engine"; exit 1; }
fi

"$build/viewer/sendalo" >"$work/viewer.log" 2>&1 &
pids+=($!)
waitFor 10 xdotool search --onlyvisible --name '^센달로$' || { echo "FAIL: no viewer window"; cat "$work/viewer.log"; exit 1; }
main=$(xdotool search --onlyvisible --name '^센달로$' | head -n 1)
sleep 0.5

active() { xdotool getactivewindow getwindowname 2>/dev/null || echo none; }
isActive() { [ "$(active)" = "$1" ]; }
# A menu's popup is a window of its own, shown over the others.
popups() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
openPopup() { # then keys...
  local before
  before=$(popups)
  "$@"
  waitFor 5 sh -c "[ \$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l) -gt $before ]"
}

# 센달로 > 사전선택 > 작은사전: the dictionary opens, and the search with it.
openPopup xdotool mousemove --window "$main" 34 20 click 1
openPopup xdotool key Down Right
xdotool key Return
waitFor 10 isActive 단어찾기 || { echo "FAIL: no search"; shot fail; exit 1; }
clipboardLines() { xclip -o -selection clipboard 2>/dev/null | tr -d '\r' | sed '/^$/d' | paste -sd '|'; }
shown() { # expected: the entry shown, its lines joined by |, once it is copied
  local end=$((SECONDS + 5)) got
  while :; do
    xdotool key ctrl+a ctrl+c
    sleep 0.2
    got=$(clipboardLines)
    [ "$got" = "$1" ] || [ $SECONDS -ge $end ] && break
  done
  xdotool key ctrl+Home # no selection left to seed the next search
  echo "$got"
}

if [ "$mode" = keys ]; then
  # Type a word, go into the list, open the highlighted row, and step on
  # at once with the main window's keys.
  # Down comes at once: the list is that of the word typed, pause or not.
  typeAndOpen() { # word
    xdotool type --delay 60 "$1"
    sleep 0.4
    shot "typed-$1"
    xdotool key Down Return
    waitFor 5 isActive 센달로-작은사전 || true
  }
  typeAndOpen 사과
  shot search-opened
  check "the main window has the keyboard after Enter" "$(active)" 센달로-작은사전
  xdotool key ctrl+Down
  check "Ctrl+Down right after opening shows the next entry" "$(shown "사과|사과 뜻 2")" "사과|사과 뜻 2"
  xdotool key alt+Left
  check "Alt+Left: the first of seven 사과 was opened" "$(shown "사과|사과 뜻 1")" "사과|사과 뜻 1"
  shot search-stepped
  # Words that are no headword open where they would stand.
  for pair in "사라:사람|사람 뜻" "코다:코드|코드 뜻" "ban:banana|banana 뜻" "사:사|사 뜻"; do
    xdotool key ctrl+f
    waitFor 5 isActive 단어찾기 || { check "Ctrl+F opens the search" no yes; continue; }
    typeAndOpen "${pair%%:*}"
    check "typed ${pair%%:*}, Down, Enter" "$(shown "${pair#*:}")" "${pair#*:}"
  done
  # Escape closes; the keys are the main window's again.
  xdotool key ctrl+f
  waitFor 5 isActive 단어찾기 || true
  xdotool key Escape
  waitFor 5 isActive 센달로-작은사전 || true
  check "Escape closes the search" "$(active)" 센달로-작은사전
fi

if [ "$mode" = ibus ]; then
  # 2-set keys t k f k d: 사 committed, 랑 still composing; no other key.
  sleep 0.5
  xdotool type --delay 120 tkfkd
  waitFor 3 sh -c "/usr/bin/python3 '$here/selected_headword.py' | grep -qx 사랑" || true
  shot search-composing
  check "사랑 is highlighted while 랑 is composed" "$(/usr/bin/python3 "$here/selected_headword.py")" 사랑
  xdotool key Return # 랑 committed, and 찾기
  sleep 0.5
  xdotool key Down Return
  waitFor 5 isActive 센달로-작은사전 || true
  check "the word committed opens 사랑" "$(shown "사랑|사랑 뜻")" "사랑|사랑 뜻"
fi

echo "$failures failed"
[ $failures -eq 0 ]
