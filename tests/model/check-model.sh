#!/usr/bin/env bash
# Checks the save's model with spin, exhaustively, and judges pan's answer. Since pan
# exits 0 whether or not it found an error, its summary is read instead. "holds" wants
# "errors: 0" from a search that ran to its end. "violates:NAME[,NAME...]" wants
# counterexamples that break only the named assertions, and prints the shortest step by
# step. Either fails on a translation or compile error, and on a search cut short by its
# depth. CC names the C compiler for pan (default cc), SPIN the spin program (default spin).
# Usage: check-model.sh <model.pml> <scratch dir> <holds|violates:NAMES> [spin -D...]
set -eu

if [ $# -lt 3 ]; then
  echo "usage: check-model.sh <model.pml> <scratch dir> <holds|violates:NAMES> [spin -D...]"
  exit 2
fi
model="$(realpath "$1")"
scratch="$2"
expect="$3"
shift 3
case "$expect" in
  holds) ;;
  violates:?*) ;;
  *) echo "FAIL: expected 'holds' or 'violates:NAMES', got '$expect'"; exit 2 ;;
esac

# Each run has a folder of its own, so that two runs at once never share pan's files.
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
cp "$model" .
name="$(basename "$model")"

echo "model: $name $*"
if ! "${SPIN:-spin}" "$@" -a "$name" >spin.log 2>&1; then
  cat spin.log
  echo "FAIL: spin could not translate the model"
  exit 1
fi
# No bitstate hashing: COLLAPSE only compresses the stored states, and the search stays
# exhaustive. REACH with -i keeps searching for shorter counterexamples, so that the one
# replayed is the shortest. Unoptimised, pan compiles five times faster, and its searches
# still take seconds. Its own sources draw warnings that say nothing about the model.
if ! "${CC:-cc}" -O0 -w -DSAFETY -DCOLLAPSE -DREACH -o pan pan.c >cc.log 2>&1; then
  cat cc.log
  echo "FAIL: pan did not compile"
  exit 1
fi
# The deepest run reaches about 300 steps; a depth limit hit means a truncated search.
status=0
./pan -m10000 -i >pan.out 2>&1 || status=$?
# While it shortens, pan names each counterexample it meets: the first few say enough.
grep -E '^pan:[0-9]+: ' pan.out | grep -v 'wrote .*\.trail' | head -n 4 || true
grep -E 'errors:|states, stored|states, matched|transitions \(|elapsed time|^error' pan.out || true
if [ $status -ne 0 ]; then
  echo "FAIL: pan ended with exit code $status"
  exit 1
fi
if grep -q 'max search depth too small' pan.out; then
  echo "FAIL: the search was cut short by its depth limit"
  exit 1
fi
if grep -qE 'out of memory|reached -DMEMLIM' pan.out; then
  echo "FAIL: pan ran out of memory"
  exit 1
fi
errors="$(sed -nE 's/.*errors: ([0-9]+).*/\1/p' pan.out | head -n 1)"
if [ -z "$errors" ]; then
  echo "FAIL: pan printed no error count"
  exit 1
fi

# The counterexample in the model's own words: the steps and the other programs' acts.
replay() {
  echo "--- counterexample:"
  "${SPIN:-spin}" "$@" -t "$name" 2>&1 | sed -E 's/^[[:space:]]+//' |
    grep -vE '^$|^#processes|^[0-9]+:[[:space:]]+proc|processes created|^[a-z_]+(\[[0-9]+\])? = ' || true
}

if [ "$expect" = holds ]; then
  if [ "$errors" != 0 ]; then
    replay "$@"
    echo "FAIL: the invariants should hold here, and pan found $errors counterexample(s)"
    exit 1
  fi
  echo "ok: every state checked, no counterexample"
  exit 0
fi

names="${expect#violates:}"
if [ "$errors" = 0 ]; then
  echo "FAIL: pan should find a counterexample to ${names//,/ or } here, and found none"
  exit 1
fi
# Every counterexample pan met must break a named assertion: another kind of error, an
# invalid end state among them, is a fault of its own.
broken=""
while IFS= read -r line; do
  what="$(sed -nE 's/^pan:[0-9]+: assertion violated ([a-z_]+).*/\1/p' <<<"$line")"
  if [ -z "$what" ] || ! [[ ",$names," == *",$what,"* ]]; then
    replay "$@"
    echo "FAIL: pan met '${line#pan:*: }', and only ${names//,/ or } may break here"
    exit 1
  fi
  [[ " $broken " == *" $what "* ]] || broken="${broken:+$broken }$what"
done < <(grep -E '^pan:[0-9]+: ' pan.out | grep -v 'wrote .*\.trail')
if [ -z "$broken" ]; then
  echo "FAIL: pan counted $errors error(s) and named none"
  exit 1
fi
replay "$@"
echo "ok: counterexample found, $broken broken"
