#!/usr/bin/env bash
# Runs Steinberg's VST3 validator on the bundle (mode: normal or extensive) and checks its verdict.
# Every test must pass except "Scan Programs": the plug-in's single program has an empty name on
# purpose, which the validator reports as a failure. The check fails when any other test fails,
# and also when "Scan Programs" starts to pass, so the exception stays visible.
set -uo pipefail
validator="$1" bundle="$2" mode="${3:-normal}"
args=()
[[ "$mode" == extensive ]] && args=(-e)

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$validator" "${args[@]}" "$bundle" >"$out" 2>&1
rc=$?

failed=$(awk '
  /^\[XXXXXXX Failed\]$/ { if (name != "") print name; next }
  /^\[Succeeded\]$/ { next }
  /^\[.*\]$/ { name = substr($0, 2, length($0) - 2) }' "$out" | sort -u)
summary=$(grep -E '^Result: ' "$out" | tail -n1)

echo "validator ($mode): ${summary:-no result line} (exit $rc)"
if [[ -z "$summary" ]]; then
  cat "$out"; echo "FAIL: the validator did not finish"; exit 1
fi
if [[ "$failed" != "Scan Programs" ]]; then
  cat "$out"
  echo "FAIL: expected exactly 'Scan Programs' to fail (empty program name); failed: ${failed:-none}"
  exit 1
fi
echo "OK: every test passed except 'Scan Programs' (the program name is empty by design)"
