#!/bin/sh
# check-module.sh EXECUTABLE MODULE STAMP: fails when the module needs a name that neither the
# executable exports nor a library of the two defines, so that a name missing from the
# executable shows when building, not on the first update check.
set -eu
executable=$1
module=$2
stamp=$3
defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
{
  nm -D --defined-only "$executable"
  for library in $(ldd "$executable" "$module" | awk '/=>/ { print $3 }' | sort -u); do
    nm -D --defined-only "$library"
  done
} | awk '{ sub(/@.*/, "", $3); print $3 }' | sort -u >"$defined"
missing=$(ldd -r "$module" 2>&1 | sed -n 's/^undefined symbol: \([^[:space:]]*\).*/\1/p' | sed 's/,$//' | sort -u | comm -23 - "$defined")
if [ -n "$missing" ]; then
  echo "$module needs names that $executable does not give:" >&2
  echo "$missing" | c++filt >&2
  exit 1
fi
touch "$stamp"
