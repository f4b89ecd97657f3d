# Shared by the bench scripts (sourced, not run). timed needs $work, a scratch folder.

# Runs a command under /usr/bin/time and appends "wall cpu peakKiB" to the file $1. The wall
# time comes from bash's clock (microseconds; /usr/bin/time prints hundredths), so it also
# holds the start of /usr/bin/time itself, alike for every tool.
timed() {
    local log=$1
    shift
    local start=$EPOCHREALTIME
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || {
        echo "failed: $*" >&2
        cat "$work/stderr" >&2
        exit 1
    }
    local end=$EPOCHREALTIME
    awk -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')" \
        '{ printf "%s %.3f %d\n", wall, $2 + $3, $4 }' "$work/time" >>"$log"
}

# Median of column $2 of file $1.
median() {
    sort -g -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

verdict() { awk "BEGIN { print ($1) ? \"met\" : \"MISSED\" }"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# Prints the first ImageMagick found (a program named convert only when it says it is
# ImageMagick), or nothing.
find_imagemagick() {
    local candidate
    for candidate in convert-im6.q16 magick; do
        if command -v "$candidate" >/dev/null; then command -v "$candidate"; return; fi
    done
    if command -v convert >/dev/null && convert -version 2>/dev/null | grep -q ImageMagick; then
        command -v convert
    fi
}
