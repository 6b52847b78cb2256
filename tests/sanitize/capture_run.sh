#!/bin/sh
# The whole demo once through the capture tool, small and at a low frame rate:
# every scene must run and the run must end with exit code 0. A sanitizer
# finding stops the tool with a non-zero code.
log=$("$1" --size 160x120 --fps 5 --log)
code=$?
echo "$log"
[ $code = 0 ] || exit 1
echo "$log" | grep -q '^scene 12 ' || { echo "scene 12 did not run"; exit 1; }
[ "$(echo "$log" | tail -n 1)" = "exit 0" ]
