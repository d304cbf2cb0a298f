#!/usr/bin/env bash
# Draws the scaling figures of a benchmark run as an SVG chart with gnuplot: messages per
# second against the number of -nt and -ni threads, for put and get, with the references of
# the same run (raw round trip, minimal MQI loop over local and client bindings) as flat lines.
#   bench/chart.sh FIGURES OUT.svg
# FIGURES is text with the figure lines bench/run.sh prints (its output, or bench/RESULTS.md);
# other lines are ignored. Prints "chart: OUT.svg", or why no chart was drawn.
# Exit status: 0 drawn, 1 failed, 2 usage, 3 gnuplot not installed.
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: bench/chart.sh FIGURES OUT.svg" >&2
  exit 2
fi
figures=$1
out=$2
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "chart not drawn (gnuplot not installed)"
  exit 3
fi
[ -r "$figures" ] || { echo "chart not drawn (cannot read $figures)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/chart.XXXXXX")
trap 'rm -rf "$work"' EXIT

# value NAME: the rate of the figure NAME (the first 46 columns of its line), or NaN.
value() {
  awk -v n="$1" '{
      name = substr($0, 1, 46); sub(/ +$/, "", name)
      if (name == n) { split(substr($0, 47), f, " "); if (f[1] ~ /^[0-9.]+$/) { print f[1]; found = 1; exit } }
    } END { if (!found) print "NaN" }' "$figures"
}

data=$work/scaling.dat
{
  echo "# threads put-nt get-nt put-ni get-ni"
  for k in 1 2 4 8 32; do
    printf '%s' "$k"
    for name in "put -nt" "get -nt" "put -ni" "get -ni"; do
      printf ' %s' "$(value "msgprobe $name $k")"
    done
    echo
  done
} >"$data"
if ! awk 'NR > 1 { for (i = 2; i <= NF; i++) if ($i != "NaN") n++ } END { exit n > 0 ? 0 : 1 }' "$data"; then
  echo "chart not drawn (no scaling figures in $figures)"
  exit 1
fi

plot=$work/scaling.gp
{
  echo "set terminal svg size 900,600 dynamic background rgb 'white' font 'sans,12'"
  echo "set output '$out'"
  echo "set title 'msgprobe scaling, 1 KB non-persistent messages (same total per run)'"
  echo "set xlabel 'threads'"
  echo "set ylabel 'messages per second'"
  echo "set logscale x 2"
  echo "set xtics (1, 2, 4, 8, 32)"
  echo "set yrange [0:*]"
  echo "set key below maxcols 3 width -2"
  echo "set grid ytics"
  echo "set datafile missing 'NaN'"
  printf "plot '%s' using 1:2 with linespoints lw 2 title 'put -nt'" "$data"
  printf ", '' using 1:3 with linespoints lw 2 title 'get -nt'"
  printf ", '' using 1:4 with linespoints lw 2 title 'put -ni'"
  printf ", '' using 1:5 with linespoints lw 2 title 'get -ni'"
  for name in "unix socket round trip 1 KB" "mqi loop put 1 KB non-persistent" \
              "mqi loop get 1 KB non-persistent" "mqi loop client put 1 KB non-persistent" \
              "mqi loop client get 1 KB non-persistent"; do
    v=$(value "$name")
    [ "$v" = NaN ] && continue
    printf ", %s with lines dt 2 lw 1 title '%s'" "$v" "$name"
  done
  echo
} >"$plot"
if ! gnuplot "$plot" 2>"$work/gnuplot.log"; then
  echo "chart not drawn (gnuplot failed: $(head -c 200 "$work/gnuplot.log" | tr '\n' ' '))"
  exit 1
fi
echo "chart: $out"
