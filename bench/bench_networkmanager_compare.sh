#!/usr/bin/env bash
# The generation client as whole processes against the local stand-in service:
#  1. memory of one upload of a 20 MB picture: our process (form written to a file, as the
#     app does from 10 MB on, and forced into memory) against the curl tool uploading the
#     same form, interleaved; medians of the peak resident memory and of ours over the
#     memory it had with the picture already made;
#  2. CPU between job-status polls: our process polling as the editing screen does;
#  3. the main loop's longest gap while status answers carrying a 30 MB picture text
#     arrive gzip-compressed and are decoded.
#
#   bench/bench_networkmanager_compare.sh [build-dir] [runs] [polls] [interval-ms]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build}"
runs="${2:-5}"
polls="${3:-6}"
interval="${4:-5000}"
size=$((20 * 1000 * 1000))

for package in curl time; do
    grep -qx "$package" "$root/tools/debian-packages.txt" || { echo "$package is not in tools/debian-packages.txt" >&2; exit 1; }
done
cmake --build "$build" --target bench_networkmanager devservice >/dev/null
bench="$build/bench/bench_networkmanager"
work="$(mktemp -d)"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen

"$build/src/app/devservice" --state "$work/state" --pending-polls 1000000 >"$work/ready" 2>"$work/devservice.log" &
service=$!
trap 'kill $service 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q devservice-ready "$work/ready" 2>/dev/null && break; sleep 0.1; done
field() { tr ' ' '\n' <"$work/ready" | sed -n "s/^$1=//p"; }
url="$(field url)"; pin="$(field pin)"; key="$(cat "$(field signing-key-file)")"

head -c "$size" /dev/urandom >"$work/picture.jpg"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: >"$work/ours-file" >"$work/ours-memory" >"$work/curl"
for ((i = 0; i < runs; i++)); do
    for mode in file memory; do
        extra=""; [[ $mode == memory ]] && extra=in-memory
        /usr/bin/time -f "%M" -o "$work/time" "$bench" upload "$url" "$pin" "$key" "$size" $extra >"$work/out"
        grep -q "result=ok" "$work/out" || { cat "$work/out"; exit 1; }
        echo "$(cat "$work/time") $(sed -n 's/.*rss_with_picture_kb=\([0-9]*\).*/\1/p' "$work/out")" >>"$work/ours-$mode"
    done
    # The same form from the curl tool (its answer is a refusal of the unsigned request;
    # the whole body is sent and read all the same).
    /usr/bin/time -f "%M" -o "$work/time" curl -sk -o /dev/null -F "image=@$work/picture.jpg;type=image/jpeg" \
        -F push_token= -F mode=3 -F output_format=jpeg "$url/api/lumivex/v1/generate"
    cat "$work/time" >>"$work/curl"
done
picture_kb=$((size / 1024))
echo "upload of a $picture_kb kB picture, $runs runs each, medians (kB of resident memory, whole process):"
for mode in file memory; do
    peak=$(cut -d' ' -f1 "$work/ours-$mode" | median)
    base=$(cut -d' ' -f2 "$work/ours-$mode" | median)
    awk -v m="$mode" -v p="$peak" -v b="$base" -v s="$picture_kb" 'BEGIN {
        printf "  ours, form in %-6s peak %7d  with picture %7d  extra %7d = %.2f x picture\n", m, p, b, p - b, (p - b) / s }'
done
curl_peak=$(median <"$work/curl")
ours_peak=$(cut -d' ' -f1 "$work/ours-file" | median)
awk -v c="$curl_peak" -v o="$ours_peak" 'BEGIN { printf "  curl tool         peak %7d  (ours with a file / curl = %.2f)\n", c, o / c }'

echo "job-status polling, $polls polls $interval ms apart:"
"$bench" poll "$url" "$pin" "$key" "$polls" "$interval"

# A job record carrying a 30 MB picture text, sent gzip-compressed by the stand-in.
picture_text="$(head -c 30000000 /dev/zero | tr '\0' A)"
printf '{"job_status": {"encoding": "gzip", "body": "{\\"job_id\\": \\"j\\", \\"status\\": \\"completed\\", \\"base64Image\\": \\"%s\\"}"}}' \
    "$picture_text" >"$(field switches)"
unset picture_text
echo "job-status answers carrying a 30 MB picture text, gzip-compressed, 3 polls:"
"$bench" poll "$url" "$pin" "$key" 3 100 watch-loop
