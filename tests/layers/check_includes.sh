#!/usr/bin/env bash
# Checks that the program's own includes read downwards only. Layers, top
# first: src/main, included by nothing; src/shell and the plug-ins; src/call;
# src/platform and src/json; src/common and src/log. Within the plug-ins'
# layer each plug-in has a rank of its own: one may include only plug-ins
# ranked below it (the printer reads the receipt from escpos), never the
# shell; the shell includes no plug-in. A module may include itself.
#   tests/layers/check_includes.sh SOURCE_DIR
set -uo pipefail
src="${1:?usage: check_includes.sh SOURCE_DIR}/src"

# The module of a path below src/: its first folder, or plugins/<name>.
module_of() {
  case "$1" in
    plugins/*/*) local rest="${1#plugins/}"; echo "plugins/${rest%%/*}" ;;
    *) echo "${1%%/*}" ;;
  esac
}

# "LAYER RANK": the layer, and the rank within the plug-ins' layer (0 for
# the shell, which ranks below no plug-in and above none).
rank() {
  case "$1" in
    main) echo "4 0" ;;
    shell) echo "3 0" ;;
    plugins/printer) echo "3 2" ;;
    plugins/app | plugins/escpos | plugins/storage | plugins/supabase) echo "3 1" ;;
    call) echo "2 0" ;;
    platform | json) echo "1 0" ;;
    common | log) echo "0 0" ;;
    *) echo unknown ;;
  esac
}

status=0
while IFS= read -r file; do
  from="$(module_of "${file#"$src"/}")"
  from_rank="$(rank "$from")"
  if [ "$from_rank" = unknown ]; then
    echo "$file: src/$from is in no layer" >&2
    status=1
    continue
  fi
  read -r from_layer from_sub <<<"$from_rank"
  while IFS= read -r target; do
    to="$(module_of "$target")"
    [ "$to" = "$from" ] && continue
    to_rank="$(rank "$to")"
    [ "$to_rank" = unknown ] && continue  # not one of ours (a system header)
    read -r to_layer to_sub <<<"$to_rank"
    if [ "$to_layer" -lt "$from_layer" ]; then continue; fi
    if [ "$to_layer" -eq "$from_layer" ] && [ "${from%%/*}" = plugins ] &&
       [ "${to%%/*}" = plugins ] && [ "$to_sub" -lt "$from_sub" ]; then
      continue
    fi
    echo "$file includes \"$target\": src/$from may not include src/$to" >&2
    status=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
exit "$status"
