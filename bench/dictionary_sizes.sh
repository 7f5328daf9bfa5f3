#!/usr/bin/env bash
# The sizes of seven dictionaries Debian ships against what `sendaki import`
# makes of them: the source's .dict.dz (and its text unpacked), the UTF-8
# dictionary (.sdd + .sdx, the default) and the code page 949 one
# (`--store cp949 --unencodable replace`), and what the UTF-8 data file would
# take compressed in independent 64 KiB blocks with a table of their offsets,
# so that any entry is still one block away: deflate (gzip -9), zstd -19, and
# zstd -19 with a dictionary trained on the text (its size counted).
#
#   bench/dictionary_sizes.sh [BUILD_DIR] [WORK_DIR]
#
# The packages are fetched with apt-get download into WORK_DIR (default
# BUILD_DIR/test-output/debian-dictionaries, shared with the test that reads
# them back); the dictionaries made are removed afterwards.
set -euo pipefail
build=${1:-build}
work=${2:-$build/test-output/debian-dictionaries}
here=$(cd "$(dirname "$0")" && pwd)
sendaki=$build/converter/sendaki
[ -x "$sendaki" ] || { echo "missing $sendaki (build first)" >&2; exit 1; }
for tool in /usr/bin/python3 gzip zstd split; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
BLOCK=65536
jobs=${JOBS:-4}

sources=$(/usr/bin/python3 "$here/../tests/converter/import/debian_dictionaries.py" fetch "$work")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sendaki-sizes-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failure() { grep -v '^파일변환을' "$1" | head -n 2 | tr '\n' ' ' | cut -c 1-240; }
size() { [ -f "$1" ] && stat -c %s "$1" || echo 0; }
mb() { awk -v b="$1" 'BEGIN { if (b > 0) printf "%.1f", b / 1e6; else printf "-" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else printf "-" }'; }

# The sum of the blocks compressed one by one by "$@" (reading the standard
# input), plus 4 bytes a block for the table of offsets.
blocks() {
  local dir=$1; shift
  local n total
  n=$(find "$dir" -name 'b.*' | wc -l)
  total=$(find "$dir" -name 'b.*' -print0 |
          xargs -0 -P "$jobs" -n 16 sh -c 'for f; do '"$*"' < "$f" | wc -c; done' sh |
          awk '{ s += $1 } END { print s + 0 }')
  echo $((total + 4 * n))
}

printf '%-18s %9s %9s | %9s %7s %6s | %9s %6s | %8s %8s %8s %6s\n' \
  dictionary ".dict.dz" "unpacked" "UTF-8" ".sdx" "x dz" "cp949" "x dz" "deflate" "zstd" "zstd+D" "x dz"
printf '%-18s %9s %9s | %9s %7s %6s | %9s %6s | %8s %8s %8s %6s\n' \
  "" MB MB "sdd MB" MB "" "sdd+sdx" "" "64K MB" "64K MB" "64K MB" "best"
while IFS=$'\t' read -r name form main data; do
  dz=$(size "$data")
  case $data in
    *.dz) unpacked=$(gzip -dc "$data" | wc -c) ;;
    *) unpacked=$dz ;;
  esac
  d=$scratch/dict
  rm -rf "$d"; mkdir -p "$d"
  utf8=0 utf8x=0 cp=0 cpx=0 deflate=0 zst=0 zstdd=0
  if "$sendaki" import "$main" --data "$d/u.sdd" --index "$d/u.sdx" >"$d/u.log" 2>&1; then
    utf8=$(size "$d/u.sdd") utf8x=$(size "$d/u.sdx")
    # The text as the data file holds it, unscrambled (the mark included).
    /usr/bin/python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(data.translate(bytes(b ^ 0x5A for b in range(256))))' "$d/u.sdd" "$d/text"
    mkdir "$d/blocks"
    split -b $BLOCK -a 6 "$d/text" "$d/blocks/b."
    deflate=$(blocks "$d/blocks" gzip -9 -n -c)
    zst=$(blocks "$d/blocks" zstd -q -19 --no-check -c)
    zstd -q --train "$d"/blocks/b.* --maxdict=112640 -o "$d/zdict" 2>/dev/null || true
    if [ -f "$d/zdict" ]; then
      zstdd=$(( $(blocks "$d/blocks" zstd -q -19 --no-check -D "$d/zdict" -c) + $(size "$d/zdict") ))
    fi
    rm -rf "$d/blocks" "$d/text"
  else
    echo "$name: the UTF-8 import failed: $(failure "$d/u.log")" >&2
  fi
  if "$sendaki" import "$main" --store cp949 --unencodable replace --data "$d/c.sdd" --index "$d/c.sdx" >"$d/c.log" 2>&1; then
    cp=$(size "$d/c.sdd") cpx=$(size "$d/c.sdx")
  else
    echo "$name: the code page 949 import failed: $(failure "$d/c.log")" >&2
  fi
  best=$(printf '%s\n' "$deflate" "$zst" "$zstdd" | awk '$1 > 0' | sort -n | head -n 1)
  printf '%-18s %9s %9s | %9s %7s %6s | %9s %6s | %8s %8s %8s %6s\n' "$name" \
    "$(mb "$dz")" "$(mb "$unpacked")" "$(mb "$utf8")" "$(mb "$utf8x")" "$(ratio $((utf8 + utf8x)) "$dz")" \
    "$(mb $((cp + cpx)))" "$(ratio $((cp + cpx)) "$dz")" \
    "$(mb "$deflate")" "$(mb "$zst")" "$(mb "$zstdd")" "$(ratio $((${best:-0} + utf8x)) "$dz")"
done <<<"$sources"
echo
echo "x dz: the dictionary's files (.sdd + .sdx) against the source's .dict.dz; 'best': the"
echo "smallest 64 KiB-block variant of the data file plus the .sdx, against the .dict.dz."
