#!/bin/bash
# Runs libpairs.py against a build of the library (extra VAR=value settings go
# to the environment of every signing) and summarises: copies sharing a
# text, and recordings whose remix shares one with the plain encode in
# either order. Usage: TRM_LIB=path/libtrm.so tune.sh NAME [VAR=value...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lib=${TRM_LIB:?set TRM_LIB to the libtrm.so to measure}
outdir=${TMPDIR:-/tmp}/remix-out
tool=$outdir/pairtool
mkdir -p "$outdir"
[[ -x $tool ]] || g++ -std=c++20 -O2 "$here/pairtool.cpp" -o "$tool" -ldl
name=$1; shift
out=$outdir/libpairs-$name.txt
env "$@" JOBS=${JOBS:-4} /usr/bin/python3 "$here/libpairs.py" "$tool" "$lib" "$out"
echo "$name $*"
awk '{k=$5; n[k]++; s[k]+=$6} END {for (k in n) printf "  %s %d/%d share;", k, s[k], n[k]; print ""}' "$out"
awk '$5=="remix" {k=$1" "$2; if ($6) s[k]=1; else if (!(k in s)) s[k]=0} END {for (k in s) {split(k,a," "); n[a[1]]+=s[k]; if (s[k]) l[a[1]]=l[a[1]]" "a[2]} for (f in n) print "   remix shares:", f, n[f], l[f]}' "$out"
# Against a run named "base", which pairs changed.
[[ -s $outdir/libpairs-base.txt ]] &&
  join <(awk '{print $1"_"$2"_"$3"_"$4, $6}' "$outdir/libpairs-base.txt" | sort) <(awk '{print $1"_"$2"_"$3"_"$4, $5, $6}' "$out" | sort) |
  awk '$3=="copy" && $2!=$4 {printf "   copy changed: %s %s->%s\n", $1, $2, $4}'
