#!/usr/bin/env bash
# Measures the export against the cost of its own inputs and outputs, side by side in one run,
# and checks the speed, memory and descriptor targets. See bench/README.md.
#
# usage: bench/run.sh [--runs N] [--build DIR] [--keep] [--quick]
# Exits 0 when every target passes, 1 when one fails, 2 on a usage or measuring error.
set -euo pipefail
shopt -s nullglob

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"
runs=3
keep=0
quick=0
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs="${2:-}"; shift 2 || shift ;;
        --build) build="${2:-}"; shift 2 || shift ;;
        --keep) keep=1; shift ;;
        --quick) quick=1; shift ;;
        *) echo "usage: bench/run.sh [--runs N] [--build DIR] [--keep] [--quick]" >&2; exit 2 ;;
    esac
done
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "bench/run.sh: --runs takes a positive number" >&2
    exit 2
fi
for tool in /usr/bin/time zcat xargs; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh: $tool is missing (tools/setup)" >&2; exit 2; }
done

# The tree as it was when the run started (it may change while the sets are measured).
revision="$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)"
rayfold="$build/rayfold"
generate="$build/tools/generator/rayfold-generate"
if [ ! -x "$rayfold" ] || [ ! -x "$generate" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target rayfold rayfold-generate >/dev/null
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/rayfold-bench.XXXXXX")"
if [ "$keep" -eq 0 ]; then
    trap 'rm -rf "$work"' EXIT
fi

# -j arrived with the parallel export; before it, every run is sequential.
has_jobs=0
if "$rayfold" --help 2>&1 | grep -qE -- '--jobs|(^|[[:space:],])-j[[:space:]]'; then
    has_jobs=1
fi

# Result sets: name, compression, generator options. --quick shrinks them to check the script.
declare -A set_options set_compression
sets=(P1 P2 P3 P3h S1 S4 S16 S64)
scale_p1=5000 scale_p3=40000 scale_p3h=20000 scale_s=4000
if [ "$quick" -eq 1 ]; then
    scale_p1=500 scale_p3=4000 scale_p3h=2000 scale_s=640
fi
p1="--pairs point-to-set --points $scale_p1 --files 4 --paths 30 --exact-paths --elements 2 2 --instances 2"
p3="--pairs point-to-set --files 8 --paths 20 --exact-paths --elements 1 1 --instances 1"
s="--pairs point-to-set --points $scale_s --paths 10 --exact-paths --elements 1 1 --instances 1"
set_options=([P1]="$p1" [P2]="$p1" [P3]="$p3 --points $scale_p3" [P3h]="$p3 --points $scale_p3h"
             [S1]="$s --files 1" [S4]="$s --files 4" [S16]="$s --files 16" [S64]="$s --files 64")
set_compression=([P1]=plain [P2]=gzip [P3]=gzip [P3h]=gzip [S1]=plain [S4]=plain [S16]=plain
                 [S64]=plain)

# Cases measured: name -> "set jobs mode"; mode "fresh" removes the CSV files before each run,
# "again" leaves the previous run's files in place.
cases=(P1 P1again P2 P3 P3h S1 S4 S16 S64)
declare -A case_set=([P1]=P1 [P1again]=P1 [P2]=P2 [P3]=P3 [P3h]=P3h [S1]=S1 [S4]=S4 [S16]=S16
                     [S64]=S64)
declare -A case_jobs case_mode
for name in "${cases[@]}"; do
    case_jobs[$name]=1
    case_mode[$name]=fresh
done
case_mode[P1again]=again
if [ "$has_jobs" -eq 1 ]; then
    cases+=(P3j8)
    case_set[P3j8]=P3
    case_jobs[P3j8]=8
    case_mode[P3j8]=fresh
fi

now_us() { local t="$EPOCHREALTIME"; echo "${t/./}"; }

# Appends the seconds the command took to the file named by the first argument.
timed() {
    local record="$1" start end
    shift
    start="$(now_us)"
    "$@"
    end="$(now_us)"
    echo "$(( end - start ))" | awk '{ printf "%.6f\n", $1 / 1e6 }' >>"$record"
}

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g "$1" | tail -n 1; }
spread() { sort -g "$1" | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.2f-%.2f", low, high }'; }

export_args() {
    local name="$1"
    if [ "$has_jobs" -eq 1 ]; then
        echo "-j ${case_jobs[$name]}"
    fi
}

# Runs the export once, untimed, sampling the number of open descriptors of the process.
sample_descriptors() {
    local name="$1" dir="$2" peak=0 entries pid tick
    # shellcheck disable=SC2046
    "$rayfold" $(export_args "$name") "$dir" >"$work/$name.sampled.out" 2>&1 &
    pid=$!
    exec {tick}<> <(:)
    while kill -0 "$pid" 2>/dev/null; do
        entries=(/proc/"$pid"/fd/*)
        if [ "${#entries[@]}" -gt "$peak" ]; then
            peak=${#entries[@]}
        fi
        read -r -t 0.002 -u "$tick" || true
    done
    exec {tick}<&-
    wait "$pid" || { echo "bench/run.sh: the export of $name failed; see $work/$name.sampled.out" >&2; exit 2; }
    echo "$peak" >"$work/$name.fds"
}

run_export() {
    local name="$1" dir="$2" status=0
    # shellcheck disable=SC2046
    /usr/bin/time -v -o "$work/$name.time" "$rayfold" $(export_args "$name") "$dir" \
        >"$work/$name.out" 2>"$work/$name.err" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "bench/run.sh: the export of $name ended with status $status; see $work/$name.err" >&2
        exit 2
    fi
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$name.time" >>"$work/$name.rss"
}

read_inputs() {
    local set="$1"
    xargs -0 -a "$work/$set.plain" cat >/dev/null
    if [ "${set_compression[$set]}" = gzip ]; then
        xargs -0 -a "$work/$set.gzip" zcat >/dev/null
    fi
}

# Copies the set's CSV files into $work/fresh, which empty_fresh made empty outside the timed
# span: removing the last copy's files costs as much as copying them.
copy_csv() {
    local set="$1" copiers="$2" fresh="$work/fresh"
    local count per
    count="$(tr -cd '\0' <"$work/$set.csv" | wc -c)"
    per=$(( (count + copiers - 1) / copiers ))
    xargs -0 -a "$work/$set.csv" -n "$per" -P "$copiers" cp -t "$fresh"
}

empty_fresh() { rm -rf "$work/fresh"; mkdir "$work/fresh"; }

remove_csv() { xargs -0 -a "$work/$1.csv" rm -f; }

echo "Generating the result sets in $work"
for set in "${sets[@]}"; do
    # shellcheck disable=SC2086
    "$generate" ${set_options[$set]} --compression "${set_compression[$set]}" "$work/$set" >/dev/null
    # Inputs once: the identifier files are always plain, the binary files follow the set.
    find "$work/$set" -maxdepth 1 -type f -name '*.p2m' -print0 >"$work/$set.plain"
    if [ "${set_compression[$set]}" = gzip ]; then
        find "$work/$set" -maxdepth 1 -type f ! -name '*.p2m' -print0 >"$work/$set.gzip"
    else
        find "$work/$set" -maxdepth 1 -type f ! -name '*.p2m' -print0 >>"$work/$set.plain"
    fi
done
cp -a "$work/P1" "$work/P1again"

case_dir() { if [ "$1" = P1again ]; then echo "$work/P1again"; else echo "$work/${case_set[$1]}"; fi; }

echo "Warming up (and sampling open descriptors)"
for name in "${cases[@]}"; do
    sample_descriptors "$name" "$(case_dir "$name")"
done
for set in "${sets[@]}"; do
    find "$work/$set" -maxdepth 1 -type f -name '*.csv' -print0 >"$work/$set.csv"
done

# Rounds outside, cases inside: a change in the machine's load shows in every case alike.
for round in $(seq "$runs"); do
    echo "Round $round of $runs"
    for name in "${cases[@]}"; do
        set="${case_set[$name]}"
        dir="$(case_dir "$name")"
        if [ "${case_mode[$name]}" = fresh ]; then
            remove_csv "$set"
        fi
        timed "$work/$name.export" run_export "$name" "$dir"
        timed "$work/$name.read" read_inputs "$set"
        empty_fresh
        timed "$work/$name.write" copy_csv "$set" 1
        if [ "${case_jobs[$name]}" -gt 1 ]; then
            empty_fresh
            timed "$work/$name.write${case_jobs[$name]}" copy_csv "$set" "${case_jobs[$name]}"
        fi
    done
done
rm -rf "$work/fresh"

declare -A export_s read_s write_s rss_mib fds
for name in "${cases[@]}"; do
    export_s[$name]="$(median "$work/$name.export")"
    read_s[$name]="$(median "$work/$name.read")"
    write_s[$name]="$(median "$work/$name.write")"
    rss_mib[$name]="$(largest "$work/$name.rss" | awk '{ printf "%.1f", $1 / 1024 }')"
    fds[$name]="$(cat "$work/$name.fds")"
done

echo
echo "Machine: $(nproc) cores available, $(uname -sr), $(stat -f -c %T "$work") at $work;" \
     "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rayfold: $rayfold, tree $revision at the start," \
     "-j $([ "$has_jobs" -eq 1 ] && echo available || echo "not available (sequential)");" \
     "$runs runs each, medians"
echo
printf '%-8s %5s %10s %13s %10s %10s %8s %9s %6s\n' case jobs export_s "(runs)" read_s write_s ratio \
    rss_MiB fds
for name in "${cases[@]}"; do
    printf '%-8s %5s %10.3f %13s %10.3f %10.3f %8.2f %9s %6s\n' "$name" "${case_jobs[$name]}" \
        "${export_s[$name]}" "$(spread "$work/$name.export")" "${read_s[$name]}" "${write_s[$name]}" \
        "$(awk -v e="${export_s[$name]}" -v r="${read_s[$name]}" -v w="${write_s[$name]}" \
            'BEGIN { print e / (r + w) }')" "${rss_mib[$name]}" "${fds[$name]}"
done
echo "(ratio: export / (reading its inputs once + copying its CSV files once))"
echo

failed=0
# target DESCRIPTION MEASURED LIMIT: PASS when MEASURED <= LIMIT.
target() {
    local verdict
    verdict="$(awk -v m="$2" -v l="$3" 'BEGIN { print (m <= l) ? "PASS" : "FAIL" }')"
    [ "$verdict" = PASS ] || failed=1
    printf '%-58s %10.4g  <= %-8s %s\n' "$1" "$2" "$3" "$verdict"
}
missing() {
    failed=1
    printf '%-58s %10s  <= %-8s FAIL (%s)\n' "$1" "-" "$2" "$3"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }

printf '%-58s %10s  %-11s %s\n' target measured limit result
target "P1 -j 1 / (read P1 inputs + write its CSV files)" \
    "$(ratio "${export_s[P1]}" "$(awk -v r="${read_s[P1]}" -v w="${write_s[P1]}" 'BEGIN { print r + w }')")" 1.5
target "P2 (gzip) / P1" "$(ratio "${export_s[P2]}" "${export_s[P1]}")" 1.3
target "P1 again over its CSV files / P1" "$(ratio "${export_s[P1again]}" "${export_s[P1]}")" 1.2
target "P3 / P3h" "$(ratio "${export_s[P3]}" "${export_s[P3h]}")" 2.1
target "S64 / S1" "$(ratio "${export_s[S64]}" "${export_s[S1]}")" 1.1
target "S64 open descriptors at their peak" "${fds[S64]}" 72
if [ "$has_jobs" -eq 1 ]; then
    by_cores="$(ratio "${export_s[P3j8]}" "${export_s[P3]}")"
    by_copiers="$(ratio "${export_s[P3j8]}" "$(median "$work/P3j8.write8")")"
    if [ "$(nproc)" -ge 8 ] && awk -v m="$by_cores" 'BEGIN { exit !(m <= 0.25) }'; then
        target "P3 -j 8 / P3 -j 1" "$by_cores" 0.25
    else
        target "P3 -j 8 / copying its CSV files with 8 copiers" "$by_copiers" 1.5
    fi
else
    missing "P3 -j 8 / P3 -j 1 (or / copying with 8 copiers)" 0.25 "no -j option"
fi
worst_sequential=0
for name in "${cases[@]}"; do
    if [ "${case_jobs[$name]}" -eq 1 ]; then
        worst_sequential="$(awk -v a="$worst_sequential" -v b="${rss_mib[$name]}" 'BEGIN { print (b > a) ? b : a }')"
    fi
done
target "peak RSS at -j 1, largest of every set (MiB)" "$worst_sequential" 64
if [ "$has_jobs" -eq 1 ]; then
    target "peak RSS of P3 at -j 8 (MiB)" "${rss_mib[P3j8]}" 192
else
    missing "peak RSS of P3 at -j 8 (MiB)" 192 "no -j option"
fi
# Growth per extra receiver point, from the median peaks of the two sizes.
target "(RSS P3 - RSS P3h) per extra receiver point (bytes)" \
    "$(awk -v a="$(median "$work/P3.rss")" -v b="$(median "$work/P3h.rss")" \
        -v n="$(( scale_p3 - scale_p3h ))" 'BEGIN { print (a - b) * 1024 / n }')" 8
if [ "$keep" -eq 1 ]; then
    echo "Kept the sets and the raw measurements in $work"
fi
exit "$failed"
