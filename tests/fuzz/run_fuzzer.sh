#!/bin/sh
# Runs one libFuzzer program from CTest: run_fuzzer.sh <work folder> <fuzzer> <seed corpus> <options...>
# New inputs go to <work>/corpus, crashes to <work>/artifacts. libFuzzer prints a crashing input
# itself only up to 256 bytes, so on failure every crash input is printed here in hex.
set -u
work=$1
fuzzer=$2
seeds=$3
shift 3
rm -rf "$work/artifacts"
mkdir -p "$work/corpus" "$work/artifacts"
"$fuzzer" "$@" -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
status=$?
if [ "$status" -ne 0 ]; then
  for input in "$work"/artifacts/*; do
    [ -f "$input" ] || continue
    echo "crashing input $input ($(wc -c < "$input") bytes):"
    od -An -tx1 -v "$input"
  done
fi
exit "$status"
