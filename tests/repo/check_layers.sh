#!/usr/bin/env bash
# The widget-free layers must not include a Qt Widgets header: all of geometry/,
# and the logic of config/, files/ and link/ (everything there except the
# dialog and window sources: *_dialog.*, *_window.*, *_box.*, *_widget.*).
set -uo pipefail
root="$1"
widgets_dir=$(find /usr/include -type d -path '*qt6/QtWidgets' 2>/dev/null | head -n 1)
[ -n "$widgets_dir" ] || { echo "QtWidgets headers not found"; exit 1; }
# Every header name QtWidgets provides, e.g. QDialog, qdialog.h.
names=$(ls "$widgets_dir" | sed 's/\.h$//' | sort -u | paste -sd'|')
pattern="#[[:space:]]*include[[:space:]]*[<\"](QtWidgets/)?($names)(\\.h)?[>\"]|#[[:space:]]*include[[:space:]]*<QtWidgets"
bad=0
check() {
  local f="$1"
  if grep -En "$pattern" "$f" >/dev/null; then
    echo "widget header in a widget-free layer: $f"
    grep -En "$pattern" "$f"
    bad=1
  fi
}
while IFS= read -r f; do check "$f"; done < <(find "$root/geometry" -name '*.h' -o -name '*.cpp' 2>/dev/null)
for d in config files link; do
  while IFS= read -r f; do
    case "$(basename "$f")" in
      *_dialog.*|*_window.*|*_box.*|*_widget.*) ;;
      *) check "$f" ;;
    esac
  done < <(find "$root/$d" \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null)
done
exit $bad
