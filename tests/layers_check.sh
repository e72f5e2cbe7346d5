#!/usr/bin/env bash
# The layer check passes on the program's sources and fails, saying why, on
# trees that break the layers.
# usage: tests/layers_check.sh ROOT
set -uo pipefail
root=$1
check=$root/scripts/check-layers
fixtures=$root/tests/fixtures/layers
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$check" "$root/src" 2>&1) || fail "the program's sources break the layers: $out"

# expect TREE TEXT: the check fails on TREE and says TEXT.
expect() {
  local out
  if out=$("$check" "$fixtures/$1" 2>&1); then
    fail "$1: passed"
  fi
  [[ $out == *"$2"* ]] || fail "$1: said \"$out\", not \"$2\""
}
expect upward 'media may not include "windows/Window.h"'
expect cycle 'the folders above include each other'
expect cycle 'the folder one has no place in the layers'
expect engine-widget 'media may not include <QSlider>: the engine holds no widget'
echo "layers: the sources pass, the faulty trees fail"
