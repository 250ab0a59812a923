#!/usr/bin/env bash
# Every #include "folder/..." in the program's folders against the table in
# layers.txt: a source file may include its own folder and the folders its
# folder's row names. The table itself must name only earlier rows.
set -uo pipefail
root="$1"
table="${2:-$(dirname "$0")/layers.txt}"
declare -A allowed
order=()
bad=0
while IFS= read -r line; do
  line="${line%%#*}"
  [[ "$line" =~ ^[[:space:]]*$ ]] && continue
  folder="${line%%:*}"
  deps="${line#*:}"
  for d in $deps; do
    if [[ -z "${allowed[$d]+x}" ]]; then
      echo "layers.txt: $folder names $d, which is not on an earlier row"
      bad=1
    fi
  done
  allowed[$folder]=" $folder $deps "
  order+=("$folder")
done < "$table"

# The table's folder holding a path: the longest row name that prefixes it.
folderOf() {
  local path="$1" best=""
  for f in "${order[@]}"; do
    if [[ "$path" == "$f/"* && ${#f} -gt ${#best} ]]; then best="$f"; fi
  done
  echo "$best"
}

cd "$root" || exit 1
while IFS= read -r file; do
  from=$(folderOf "$file")
  if [[ -z "$from" ]]; then
    echo "$file: its folder is not in layers.txt"
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    inc="${hit#*\"}"
    inc="${inc%\"*}"
    to=$(folderOf "$inc")
    if [[ -z "$to" ]]; then
      top="${inc%%/*}"
      [[ -d "$top" ]] || continue  # not one of ours (e.g. a generated ui_ header)
      echo "$file: includes $inc, whose folder is not in layers.txt"
      bad=1
    elif [[ "${allowed[$from]}" != *" $to "* ]]; then
      echo "$file: includes $inc ($from may not include $to)"
      bad=1
    fi
  done < <(grep -hE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$file")
done < <(find . \( -path ./tests -o -path ./bench -o -path './out*' -o -path './.*' \) -prune -o \
           -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's#^\./##' | sort)
# The bottom folder uses the standard library only.
if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' geometry/*.h geometry/*.cpp; then
  echo "geometry/ includes a Qt header"
  bad=1
fi
exit $bad
