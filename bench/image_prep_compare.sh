#!/usr/bin/env bash
# Upload preparation of a picked photo, ours against ImageMagick's convert, on the same
# 12 MP and 48 MP sources (JPEG and PNG): decode, bring down to 1280 pixels high with
# smooth scaling, JPEG at quality 92. Prints both times, the ratio (ours ÷ convert;
# below 1 means we are faster) and each output's PSNR against a reference downscale
# (gamma-correct Lanczos, kept lossless).
#
#   bench/image_prep_compare.sh [build-dir] [runs]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build}"
runs="${2:-3}"

# ImageMagick comes from Debian like every other package.
grep -qx imagemagick "$root/tools/debian-packages.txt" || { echo "imagemagick is not in tools/debian-packages.txt" >&2; exit 1; }
"$root/tools/ensure-deps.sh"
convert=/usr/bin/convert
compare=/usr/bin/compare

cmake --build "$build" --target image_prep >/dev/null
bench="$build/bench/image_prep/image_prep"
work="$build/bench/image_prep/compare"
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen

"$bench" --prepare "$work" >/dev/null
"$bench" --emit "$work" >/dev/null
LUMIVEX_BENCH_IMAGES="$work" "$bench" --benchmark_filter='BM_Pipeline' --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$work/ours.json" \
    --benchmark_out_format=json >/dev/null

# Median wall time in milliseconds of one convert run, over $runs runs.
time_convert() {
    local source=$1 out=$2 times=()
    for ((i = 0; i < runs; i++)); do
        local start end
        start=$(date +%s%N)
        "$convert" "$source" -resize x1280 -quality 92 "$out"
        end=$(date +%s%N)
        times+=($(((end - start) / 1000000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

psnr() {
    # compare prints the metric on standard error and exits 1 when the images differ.
    "$compare" -metric PSNR "$1" "$2" null: 2>&1 >/dev/null | awk '{ print $1 }' || true
}

printf '%-16s %10s %10s %8s %12s %12s\n' source ours_ms convert_ms ratio ours_psnr convert_psnr
index=0
for name in photo_12mp.jpg photo_12mp.png photo_48mp.jpg photo_48mp.png; do
    source="$work/$name"
    reference="$work/reference_$name.png"
    [[ -f $reference ]] || "$convert" "$source" -colorspace RGB -filter Lanczos -resize x1280 -colorspace sRGB "$reference"
    theirs_ms=$(time_convert "$source" "$work/convert_$name.jpg")
    ours_ms=$(python3 - "$work/ours.json" "$index" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
index = sys.argv[2]
rows = [b for b in data["benchmarks"] if b["run_name"] == f"BM_Pipeline/{index}/real_time" and b.get("aggregate_name") == "median"]
print(f'{rows[0]["real_time"]:.0f}')
PY
)
    ratio=$(awk -v a="$ours_ms" -v b="$theirs_ms" 'BEGIN { printf "%.2f", a / b }')
    printf '%-16s %10s %10s %8s %12s %12s\n' "$name" "$ours_ms" "$theirs_ms" "$ratio" \
        "$(psnr "$reference" "$work/ours_$name.jpg")" "$(psnr "$reference" "$work/convert_$name.jpg")"
    index=$((index + 1))
done
