#!/usr/bin/env bash
# The include check on small trees of its own: a clean tree passes, and each
# include that breaks the layers (a plug-in cycle, a plug-in beside another,
# the shell and a plug-in, an upward include) fails and is named.
#   tests/layers/check_includes_test.sh CHECK_SCRIPT
set -uo pipefail
check="${1:?usage: check_includes_test.sh CHECK_SCRIPT}"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

# A tree where each module holds one header including the given targets.
make_tree() {
  rm -rf "$root/src"
  local module
  for module in main shell call json common plugins/escpos plugins/printer \
      plugins/storage plugins/supabase plugins/app; do
    mkdir -p "$root/src/$module"
    : >"$root/src/$module/x.h"
  done
  while [ $# -gt 0 ]; do
    echo "#include \"$2/x.h\"" >>"$root/src/$1/x.h"
    shift 2
  done
}

failures=0
expect() {  # expect pass|fail DESCRIPTION FROM TO...
  local want="$1" what="$2"
  shift 2
  make_tree "$@"
  local out
  out="$(bash "$check" "$root" 2>&1)"
  local rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: $what should pass: $out"; failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ $rc -eq 0 ] || ! grep -q "src/$1/x.h includes \"$2/x.h\"" <<<"$out"; }; then
    echo "FAIL: $what should fail naming src/$1/x.h: $out"; failures=$((failures + 1))
  fi
}

expect pass "downward includes" main shell main plugins/printer plugins/printer plugins/escpos \
  plugins/escpos json shell call json common
expect fail "escpos includes printer" plugins/escpos plugins/printer
expect fail "storage includes supabase" plugins/storage plugins/supabase
expect fail "shell includes a plug-in" shell plugins/escpos
expect fail "a plug-in includes the shell" plugins/app shell
expect fail "json includes call" json call
expect fail "anything includes main" plugins/printer main

mkdir -p "$root/src/plugins/new"
: >"$root/src/plugins/new/x.h"
if bash "$check" "$root" 2>/dev/null; then
  echo "FAIL: an unranked plug-in should fail"; failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "all cases held"
exit $((failures > 0))
