#!/usr/bin/env bash
# Fails when a C++ source of ours is not formatted with the project's .clang-format.
set -uo pipefail
cd "$1" || exit 2
fmt=$(command -v clang-format || command -v clang-format-14) || { echo "clang-format not found"; exit 1; }
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' 2>/dev/null | grep -v '^out/')
[ ${#files[@]} -eq 0 ] && exit 0
bad=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (run: clang-format -i $f)"
    bad=1
  fi
done
exit $bad
