#!/bin/sh
# Seven dictionaries Debian ships, imported and read back against dict/dictd
# and sdcv (debian_dictionaries.py says how).
#   debian_dictionaries_test.sh SENDAKI LOOKUP OUT_DIR
# Exits 77 (a skip) when apt cannot download them or a tool is missing.
[ -x /usr/bin/python3 ] || { echo "SKIP: /usr/bin/python3 is not installed"; exit 77; }
exec /usr/bin/python3 "$(dirname "$0")/debian_dictionaries.py" check "$@"
