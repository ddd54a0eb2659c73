#!/usr/bin/env bash
# Checks that every C++ file of the repository is formatted as .clang-format
# says. Exits non-zero and names the files that differ.
#   scripts/check_format.sh            every tracked C++ file
#   scripts/check_format.sh FILE...    only these files
# clang-format 14 (Debian 12's clang-format package): other versions format
# some constructs differently, so the check insists on this one.
set -euo pipefail
cd "$(dirname "$0")/.."
tool="${CLANG_FORMAT:-}"
if [ -z "$tool" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then
      tool="$candidate"
      break
    fi
  done
fi
if [ -z "$tool" ]; then
  echo "check_format: clang-format not found (apt-get install clang-format)" >&2
  exit 2
fi
version="$("$tool" --version)"
if [[ "$version" != *"version 14."* ]]; then
  echo "check_format: $tool is not clang-format 14 ($version)" >&2
  exit 2
fi
if [ $# -gt 0 ]; then
  files=("$@")
  for f in "${files[@]}"; do
    [ -f "$f" ] || { echo "check_format: $f: no such file" >&2; exit 2; }
  done
else
  # Tracked files only, so build folders and scratch files never count.
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
fi
# clang-format reports each place as "FILE:LINE:COL: error: code should be
# clang-formatted". Each batch names its files once, in one short write, so
# the parallel batches never mix their lines.
bad="$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 40 -P "${KESTO_JOBS:-4}" sh -c \
    '"$0" --style=file --dry-run -Werror "$@" 2>&1 >/dev/null |
       sed -n "s/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p" |
       sort -u' "$tool" | sort)"
if [ -n "$bad" ]; then
  while read -r f; do echo "check_format: $f differs (clang-format -i $f)"; done <<<"$bad"
  exit 1
fi
