#!/usr/bin/env bash
# Every C and C++ source of the tree is compiled by the build: the CMake lists
# name their sources and folders one by one, so a file or a folder left out of
# them would otherwise go unnoticed.
set -uo pipefail
root="$(cd "$1" && pwd -P)"
commands="$2/compile_commands.json"
[ -f "$commands" ] || { echo "no $commands"; exit 1; }
python3 - "$root" "$commands" <<'PY'
import json, os, sys
root, commands = sys.argv[1], sys.argv[2]
built = {os.path.realpath(os.path.join(e["directory"], e["file"])) for e in json.load(open(commands))}
missing = []
for folder, subfolders, names in os.walk(root):
    subfolders[:] = [d for d in subfolders if d not in ("out", ".git") and not d.startswith("build-")]
    for name in names:
        path = os.path.realpath(os.path.join(folder, name))
        if name.endswith((".c", ".cpp")) and path not in built:
            missing.append(os.path.relpath(path, root))
for path in sorted(missing):
    print("not compiled by any target:", path)
sys.exit(1 if missing else 0)
PY
