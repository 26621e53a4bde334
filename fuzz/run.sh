#!/usr/bin/env bash
# Runs fuzz targets built in build-fuzz (fuzz/build.sh builds them).
#
#   fuzz/run.sh [--runs N | --seconds S] [TARGET...] [-- LIBFUZZER-OPTION...]
#
# --runs N     tries N inputs per target, starting from the committed seeds only (what
#              ./test does: the label fuzz); new inputs are thrown away.
# --seconds S  runs each target for S seconds (default 600) and keeps the inputs that
#              reach new code in build-fuzz/corpus/TARGET, so the next run goes on from
#              there. Without TARGET: every target, one after another.
#
# A finding (crash, failed check, sanitizer report, leak, time-out, memory blow-up) stops
# the target with a non-zero status and leaves its input in build-fuzz/findings/TARGET/;
# run the target on that file to see it again: build-fuzz/fuzz/fuzz_TARGET FILE.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

runs=""
seconds=600
targets=()
extra=()
while (($#)); do
    case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h | --help) sed -n '2,16p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
    esac
done
if ((${#targets[@]} == 0)); then
    for source in "$root"/fuzz/corpus/*/; do
        targets+=("$(basename "$source")")
    done
fi

status=0
for target in "${targets[@]}"; do
    program="$build/fuzz/fuzz_$target"
    seeds="$root/fuzz/corpus/$target"
    findings="$build/findings/$target"
    if [[ ! -x "$program" ]]; then
        echo "fuzz/run.sh: $program is missing; build it with fuzz/build.sh" >&2
        exit 2
    fi
    mkdir -p "$findings"
    if [[ -n "$runs" ]]; then
        corpus="$build/brief/$target"
        rm -rf "$corpus"
        limits=(-runs="$runs" -max_total_time=300)
    else
        corpus="$build/corpus/$target"
        limits=(-max_total_time="$seconds")
    fi
    mkdir -p "$corpus"
    echo "== fuzz_$target"
    if ! "$program" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "${extra[@]}" "$corpus" "$seeds"; then
        echo "fuzz_$target found a fault; its input is in $findings/" >&2
        status=1
    fi
done
exit $status
