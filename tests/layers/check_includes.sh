#!/usr/bin/env bash
# Checks that the program's own includes read downwards only: src/main on
# top and included by nothing; then src/shell and src/plugins/*; then
# src/call; then src/platform and src/json; src/common and src/log at the
# bottom. A module may include itself; the plug-ins may include each other.
#   tests/layers/check_includes.sh SOURCE_DIR
set -uo pipefail
src="${1:?usage: check_includes.sh SOURCE_DIR}/src"

rank() {
  case "$1" in
    main) echo 4 ;;
    shell | plugins) echo 3 ;;
    call) echo 2 ;;
    platform | json) echo 1 ;;
    common | log) echo 0 ;;
    *) echo unknown ;;
  esac
}

status=0
while IFS= read -r file; do
  from="${file#"$src"/}"
  from="${from%%/*}"
  from_rank="$(rank "$from")"
  if [ "$from_rank" = unknown ]; then
    echo "$file: src/$from is in no layer" >&2
    status=1
    continue
  fi
  while IFS= read -r target; do
    to="${target%%/*}"
    [ "$to" = "$from" ] && continue
    to_rank="$(rank "$to")"
    [ "$to_rank" = unknown ] && continue  # not one of ours (a system header)
    if [ "$to_rank" -ge "$from_rank" ]; then
      echo "$file includes \"$target\": src/$from may not include src/$to" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
exit "$status"
