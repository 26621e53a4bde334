#!/usr/bin/env bash
# Photo file → upload JPEG, each tool as one whole process on the same file:
#
#   ours    build/bench/prepare_upload IN OUT  (the app's picker load, resized to 1280 high,
#           jpegUploadData at quality 0.92)
#   vips    vipsthumbnail IN --size x1280 -o OUT[Q=92]
#   magick  convert IN -auto-orient -resize x1280 -quality 92 OUT  (ImageMagick)
#   djpeg   djpeg IN: decoding the JPEG at full size and nothing else, the floor
#
# Runs are interleaved (every tool once per round, in a rotating order) and the table gives
# medians of wall time, the ratios of ours to the others, peak memory (GNU time's maximum
# resident set size) and each output's PSNR against a reference: ImageMagick's Lanczos
# resize of the upright source, kept lossless at 16 bits a channel.
#
# A second table checks colours: photos tagged with wide-gamut ICC profiles (Display P3,
# Adobe RGB, ProPhoto), 1200 high so nothing is resized, against ImageMagick's conversion
# to sRGB (`-profile sRGB.icc`); "ignored" is what reading the numbers as sRGB would score.
#
#   bench/image_prep_compare.sh [build-dir] [rounds]
#
# Test photos are made here by ImageMagick and vips (once, in build-dir/bench/compare).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$(cd "${1:-$root/build}" && pwd)"
rounds="${2:-7}"

# The peers and measuring tools come from Debian like every other package.
"$root/tools/ensure-deps.sh" "$root/tools/debian-packages.txt" "$here/debian-packages.txt"
profiles=/usr/share/color/icc/colord

cmake --build "$build" --target prepare_upload image_prep >/dev/null
ours="$build/bench/prepare_upload"
work="$build/bench/compare"
mkdir -p "$work"
cd "$work"

# --- test photos ----------------------------------------------------------------------

# A photo-like picture of 4000 × 3000: fractal texture with sensor-like noise and a few hard
# edges. ImageMagick's resource policy keeps it from drawing 48 MP at once, so the larger
# photo is four of these side by side, joined by vips.
make_tile() { # seed out.png
    convert -size 4000x3000 -seed "$1" plasma:fractal -blur 0x1 -attenuate 0.15 +noise Gaussian \
        -fill none -stroke white -strokewidth 7 -draw "circle 2000,1500 2000,400" \
        -stroke black -draw "rectangle 400,300 1200,1200" -draw "line 0,2999 3999,0" -depth 8 "$2"
}

# The same JPEG, told by its EXIF block to be shown turned a quarter clockwise (orientation
# 6), as phones store portrait photos.
with_orientation_6() { # in.jpg out.jpg
    {
        head -c 2 "$1"
        # APP1, 34 bytes: "Exif\0\0", big-endian TIFF header, one IFD entry: 0x0112 SHORT 6.
        printf '\377\341\000\042Exif\000\000MM\000\052\000\000\000\010\000\001'
        printf '\001\022\000\003\000\000\000\001\000\006\000\000\000\000\000\000'
        tail -c +3 "$1"
    } >"$2"
}

if [[ ! -f photo_12mp.png ]]; then
    make_tile 7 tile_7.png
    convert tile_7.png -sampling-factor 2x2 -quality 92 photo_12mp.jpg
    with_orientation_6 photo_12mp.jpg photo_12mp_o6.jpg
    mv tile_7.png photo_12mp.png
fi
if [[ ! -f photo_48mp.jpg ]]; then
    for seed in 8 9 10 11; do make_tile "$seed" "tile_$seed.png"; done
    vips arrayjoin "tile_8.png tile_9.png tile_10.png tile_11.png" "photo_48mp.jpg[Q=92,subsample-mode=on]" --across 2
    with_orientation_6 photo_48mp.jpg photo_48mp_o6.jpg
    rm tile_8.png tile_9.png tile_10.png tile_11.png
fi
# A photo lower than the upload's height shows what each process costs before any real work
# (the upload keeps it as it is, so its PSNR is not comparable).
[[ -f small_0.3mp.jpg ]] || convert photo_12mp.jpg -resize 640x480 -quality 92 small_0.3mp.jpg
sources=(photo_12mp.jpg photo_12mp_o6.jpg photo_48mp.jpg photo_48mp_o6.jpg photo_12mp.png small_0.3mp.jpg)

# 16 bits a channel: ImageMagick's 8-bit PNG writer truncates, which would make the
# reference half a level darker than its source and favour outputs that are, too.
for source in "${sources[@]}"; do
    [[ -f ref16_$source.png ]] ||
        convert "$source" -auto-orient -filter Lanczos -resize x1280 -depth 16 "ref16_$source.png"
done

# --- timing ---------------------------------------------------------------------------

# Sets `command` to one tool's whole job on one source.
command_for() { # tool source
    local source=$2
    case $1 in
    ours) command=("$ours" "$source" "ours_$source.jpg") ;;
    vips) command=(vipsthumbnail "$source" --size x1280 -o "$work/vips_$source.jpg[Q=92]") ;;
    magick) command=(convert "$source" -auto-orient -resize x1280 -quality 92 "magick_$source.jpg") ;;
    djpeg) command=(djpeg -outfile /dev/null "$source") ;;
    esac
}

# Appends "microseconds kilobytes" of one whole-process run to times/<tool>_<source>.
measure() { # tool source
    local start end
    command_for "$1" "$2"
    start=$(date +%s%N)
    if ! /usr/bin/time -o time.out -f %M "${command[@]}" >/dev/null 2>run.err; then
        echo "$1 failed on $2:" >&2
        cat run.err >&2
        exit 1
    fi
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(tail -n 1 time.out)" >>"times/$1_$2"
}

rm -rf times
mkdir times
tools=(ours vips magick djpeg)
for ((round = 0; round < rounds; round++)); do
    for source in "${sources[@]}"; do
        for ((i = 0; i < ${#tools[@]}; i++)); do
            tool=${tools[$(((i + round) % ${#tools[@]}))]}
            [[ $tool == djpeg && $source != *.jpg ]] && continue
            measure "$tool" "$source"
        done
    done
done

median() { # file column
    [[ -f $1 ]] || { echo -; return; }
    awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
ms() { [[ $1 == - ]] && echo - || awk -v v="$1" 'BEGIN { printf "%.0f", v / 1000 }'; }
mib() { [[ $1 == - ]] && echo - || awk -v v="$1" 'BEGIN { printf "%.1f", v / 1024 }'; }
ratio() { [[ $1 == - || $2 == - ]] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
psnr() { # reference candidate
    [[ -f $2 ]] || { echo -; return; }
    # Only pictures of the reference's size compare (the small photo is kept as it is).
    [[ $(identify -format %wx%h "$1") == "$(identify -format %wx%h "$2")" ]] || { echo -; return; }
    # compare prints the metric on standard error and exits 1 when the images differ.
    local value
    value=$(compare -metric PSNR "$1" "$2" null: 2>&1 >/dev/null || true)
    [[ $value =~ ^[0-9.]+$|^inf$ ]] && printf '%.2f' "$value" 2>/dev/null || echo "n/a"
}

# `uptime` load in the header: the machine is shared, ratios matter more than times.
echo "Whole process, medians of $rounds interleaved rounds ($(nproc) cores, load$(uptime | sed 's/.*load average//'))"
printf '%-19s %7s %7s %7s %7s | %8s %8s %8s | %7s %7s %7s | %7s %7s %7s\n' \
    source ours_ms vips_ms magick djpeg ours/vip ours/djp ours/mag ours_MiB vipsMiB magMiB psnr_our psnr_vip psnr_mag
for source in "${sources[@]}"; do
    declare -A t m
    for tool in "${tools[@]}"; do
        t[$tool]=$(median "times/${tool}_$source" 1)
        m[$tool]=$(median "times/${tool}_$source" 2)
    done
    printf '%-19s %7s %7s %7s %7s | %8s %8s %8s | %7s %7s %7s | %7s %7s %7s\n' "$source" \
        "$(ms "${t[ours]}")" "$(ms "${t[vips]}")" "$(ms "${t[magick]}")" "$(ms "${t[djpeg]}")" \
        "$(ratio "${t[ours]}" "${t[vips]}")" "$(ratio "${t[ours]}" "${t[djpeg]}")" "$(ratio "${t[ours]}" "${t[magick]}")" \
        "$(mib "${m[ours]}")" "$(mib "${m[vips]}")" "$(mib "${m[magick]}")" \
        "$(psnr "ref16_$source.png" "ours_$source.jpg")" "$(psnr "ref16_$source.png" "vips_$source.jpg")" \
        "$(psnr "ref16_$source.png" "magick_$source.jpg")"
    unset t m
done

# --- colours --------------------------------------------------------------------------

# A smooth sweep of saturated hues, the numbers then tagged (not converted) with a profile.
[[ -f pattern.png ]] || convert \( -size 1200x1600 gradient:white-black -rotate 90 \) \
    \( -size 1600x1200 gradient:white-gray30 \) \( -size 1600x1200 gradient:gray70-gray30 \) \
    -set colorspace HSL -combine -colorspace sRGB -depth 8 pattern.png
"$build/bench/image_prep/image_prep" --write-profile display-p3 display-p3.icc
declare -A colour_profiles=([display-p3]="$work/display-p3.icc" [adobe-rgb]="$profiles/AdobeRGB1998.icc"
    [prophoto]="$profiles/ProPhotoRGB.icc")
echo
echo "Colours: upload of a tagged photo against ImageMagick's conversion to sRGB (PSNR, dB)"
printf '%-12s %8s %8s %8s\n' profile ours vips ignored
for name in display-p3 adobe-rgb prophoto; do
    source="colour_$name.jpg"
    convert pattern.png -profile "${colour_profiles[$name]}" -sampling-factor 1x1 -quality 95 "$source"
    convert "$source" -profile "$profiles/sRGB.icc" -depth 16 "ref_$source.png"
    "$ours" "$source" "ours_$source.jpg"
    vipsthumbnail "$source" --size x1200 --export-profile srgb -o "$work/vips_$source.jpg[Q=92]"
    convert "$source" +profile '*' "ignored_$source.png"
    printf '%-12s %8s %8s %8s\n' "$name" "$(psnr "ref_$source.png" "ours_$source.jpg")" \
        "$(psnr "ref_$source.png" "vips_$source.jpg")" "$(psnr "ref_$source.png" "ignored_$source.png")"
done
