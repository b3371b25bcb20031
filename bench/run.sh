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
for tool in /usr/bin/time zcat xargs split strace; do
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
scale_p1=5000 scale_p3=40000 scale_p3h=20000 scale_s=4000 scale_m=1600 scale_b=200000
if [ "$quick" -eq 1 ]; then
    scale_p1=500 scale_p3=4000 scale_p3h=2000 scale_s=640 scale_m=160 scale_b=20000
fi
p1="--pairs point-to-set --points $scale_p1 --files 4 --paths 30 --exact-paths --elements 2 2 --instances 2"
p3="--pairs point-to-set --files 8 --paths 20 --exact-paths --elements 1 1 --instances 1"
s="--pairs point-to-set --points $scale_s --paths 10 --exact-paths --elements 1 1 --instances 1"
# M1600 and M1 hold the same points and paths, in scale_m pairs of 5 points or in one pair.
m="--pairs point-to-set --files 1 --paths 10 --exact-paths --elements 1 1 --instances 1"
set_options=([P1]="$p1" [P2]="$p1" [P3]="$p3 --points $scale_p3" [P3h]="$p3 --points $scale_p3h"
             [S1]="$s --files 1" [S4]="$s --files 4" [S16]="$s --files 16" [S64]="$s --files 64"
             [M1600]="$m --tx-points $scale_m --points 5" [M1]="$m --points $(( scale_m * 5 ))"
             [B200]="$p3 --points $scale_b")
set_compression=([P1]=plain [P2]=gzip [P3]=gzip [P3h]=gzip [S1]=plain [S4]=plain [S16]=plain
                 [S64]=plain [M1600]=plain [M1]=plain [B200]=gzip)

# Cases measured. Mode "fresh" removes the export's files before each run, "again" leaves the
# previous run's files in place. Beside each export, in the same round: "readN" reads its inputs
# with N readers at once, "writeN" copies its CSV files with N copiers at once.
declare -A case_set case_jobs case_mode case_format case_beside
cases=()
# add_case NAME SET JOBS BESIDE [MODE [FORMAT]]; a case of more than one job runs only with -j.
add_case() {
    case_set[$1]="$2" case_jobs[$1]="$3" case_beside[$1]="$4" case_mode[$1]="${5:-fresh}"
    case_format[$1]="${6:-csv}"
    if [ "$3" -eq 1 ] || [ "$has_jobs" -eq 1 ]; then
        cases+=("$1")
    fi
}
add_case P1 P1 1 "read1 write1"
add_case P1again P1 1 "read1 write1" again
for set in P2 P3 P3h S1 S4 S16 S64 M1600 M1; do
    add_case "$set" "$set" 1 "read1 write1"
done
add_case P3j8 P3 8 "read1 write1 write8"
add_case M1600j8 M1600 8 "read1 write1 write8"
add_case B200h5j8 B200 8 "read8" fresh hdf5
add_case B200j8 B200 8 "read8 write8"
# The sets the cases export, each once, in the order of the cases.
sets=()
for name in "${cases[@]}"; do
    [[ " ${sets[*]} " == *" ${case_set[$name]} "* ]] || sets+=("${case_set[$name]}")
done
ran() { [[ " ${cases[*]} " == *" $1 "* ]]; }
format_of() { [ "${case_format[$1]}" = csv ] || echo " --format ${case_format[$1]}"; }
# "P3 -j 8", "B200 -j 8 --format hdf5": a case as the targets name it.
describe() { echo "${case_set[$1]} -j ${case_jobs[$1]}$(format_of "$1")"; }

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

# The number of entries of a list of NUL-terminated names.
entries() { tr -cd '\0' <"$1" | wc -c; }

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
largest() { sort -g "$1" | tail -n 1; }
spread() { sort -g "$1" | awk 'NR == 1 { low = $1 } { high = $1 } END { printf "%.2f-%.2f", low, high }'; }

export_args() {
    local name="$1"
    if [ "$has_jobs" -eq 1 ]; then
        echo "-j ${case_jobs[$name]}"
    fi
    if [ "${case_format[$name]}" != csv ]; then
        echo "--format ${case_format[$name]}"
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

# Runs the export once, untimed, under strace, and keeps the number of its openat calls.
count_openat() {
    local name="$1" dir="$2"
    # shellcheck disable=SC2046
    strace -f -c -e trace=openat -o "$work/$name.strace" "$rayfold" $(export_args "$name") "$dir" \
        >"$work/$name.traced.out" 2>&1 ||
        { echo "bench/run.sh: the traced export of $name failed; see $work/$name.traced.out" >&2; exit 2; }
    awk '$NF == "openat" { print $4 }' "$work/$name.strace" >"$work/$name.openat"
}

# The set's input files read once, or the share of them named by SHARE (see deal_out): cat of
# the plain ones, zcat of the gzip ones.
read_list() {
    local set="$1" share="${2:-}"
    xargs -r -0 -a "$work/$set.plain$share" cat >/dev/null
    if [ "${set_compression[$set]}" = gzip ]; then
        xargs -r -0 -a "$work/$set.gzip$share" zcat >/dev/null
    fi
}

# Deals the set's input files out into N shares, for N readers (outside the timed span): in
# turn, largest first, so that each reader gets as many of the large path files as the others.
deal_out() {
    local set="$1" readers="$2" list
    for list in "$work/$set.plain" "$work/$set.gzip"; do
        if [ -e "$list" ]; then
            xargs -0 -a "$list" stat --printf '%s\t%n\0' | sort -z -s -rn -k1,1 | cut -z -f2- |
                split -t '\0' -n "r/$readers" -d -a 3 - "$list.$readers."
        fi
    done
}

# Reads the set's inputs with N readers at once, each its share of deal_out.
read_inputs() {
    local set="$1" readers="$2" k share pid pids=()
    if [ "$readers" -eq 1 ]; then
        read_list "$set"
        return
    fi
    for ((k = 0; k < readers; k++)); do
        printf -v share '.%d.%03d' "$readers" "$k"
        read_list "$set" "$share" &
        pids+=("$!")
    done
    for pid in "${pids[@]}"; do
        wait "$pid"
    done
}

# Copies the set's CSV files into $work/fresh, which empty_fresh made empty outside the timed
# span: removing the last copy's files costs as much as copying them.
copy_csv() {
    local set="$1" copiers="$2" fresh="$work/fresh"
    local count per
    count="$(entries "$work/$set.csv")"
    per=$(( (count + copiers - 1) / copiers ))
    xargs -0 -a "$work/$set.csv" -n "$per" -P "$copiers" cp -t "$fresh"
}

empty_fresh() { rm -rf "$work/fresh"; mkdir "$work/fresh"; }

remove_csv() { xargs -0 -a "$work/$1.csv" rm -f; }

# What the export wrote, before a fresh run: its CSV files or its HDF5 file.
remove_outputs() {
    local name="$1"
    if [ "${case_format[$name]}" = hdf5 ]; then
        rm -f "$(case_dir "$name")/paths.h5"
    else
        remove_csv "${case_set[$name]}"
    fi
}

# One measurement beside an export (see case_beside), appended to $work/NAME.WHAT.
measure_beside() {
    local name="$1" what="$2" set="${case_set[$1]}"
    case "$what" in
        read*) timed "$work/$name.$what" read_inputs "$set" "${what#read}" ;;
        write*) empty_fresh; timed "$work/$name.$what" copy_csv "$set" "${what#write}" ;;
    esac
}

# The first measurement of a kind (read or write) beside the case, for the table.
first_beside() {
    local what
    for what in ${case_beside[$1]}; do
        if [[ "$what" == "$2"* ]]; then
            echo "$what"
            return
        fi
    done
    return 0
}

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
    for what in ${case_beside[$name]}; do
        if [[ "$what" == read* ]] && [ "${what#read}" -gt 1 ]; then
            deal_out "${case_set[$name]}" "${what#read}"
        fi
    done
done
for set in "${sets[@]}"; do
    find "$work/$set" -maxdepth 1 -type f -name '*.csv' -print0 >"$work/$set.csv"
done
echo "Counting the openat calls of M1600 -j 1"
remove_outputs M1600
count_openat M1600 "$(case_dir M1600)"

# Rounds outside, cases inside: a change in the machine's load shows in every case alike.
for round in $(seq "$runs"); do
    echo "Round $round of $runs"
    for name in "${cases[@]}"; do
        if [ "${case_mode[$name]}" = fresh ]; then
            remove_outputs "$name"
        fi
        timed "$work/$name.export" run_export "$name" "$(case_dir "$name")"
        for what in ${case_beside[$name]}; do
            measure_beside "$name" "$what"
        done
    done
done
rm -rf "$work/fresh"

declare -A export_s read_s write_s side rss_mib fds
for name in "${cases[@]}"; do
    read="$(first_beside "$name" read)"
    write="$(first_beside "$name" write)"
    export_s[$name]="$(median "$work/$name.export")"
    read_s[$name]="$([ -n "$read" ] && median "$work/$name.$read" || echo 0)"
    write_s[$name]="$([ -n "$write" ] && median "$work/$name.$write" || echo 0)"
    readers="${read#read}" copiers="${write#write}"
    side[$name]="${readers:--}/${copiers:--}"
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
printf '%-8s %5s %10s %13s %10s %10s %6s %8s %9s %6s\n' case jobs export_s "(runs)" read_s write_s \
    side ratio rss_MiB fds
for name in "${cases[@]}"; do
    printf '%-8s %5s %10.3f %13s %10.3f %10.3f %6s %8.2f %9s %6s\n' "$name" "${case_jobs[$name]}" \
        "${export_s[$name]}" "$(spread "$work/$name.export")" "${read_s[$name]}" "${write_s[$name]}" \
        "${side[$name]}" \
        "$(awk -v e="${export_s[$name]}" -v r="${read_s[$name]}" -v w="${write_s[$name]}" \
            'BEGIN { print e / (r + w) }')" "${rss_mib[$name]}" "${fds[$name]}"
done
echo "(side: readers/copiers of read_s and write_s, the same round; ratio: export / (read_s + write_s))"
if ran B200h5j8; then
    echo "(B200h5j8 writes $(stat -c %s "$work/B200/paths.h5") bytes of paths.h5; no CSV file)"
fi
echo

failed=0
# target DESCRIPTION MEASURED LIMIT: PASS when MEASURED <= LIMIT.
target() {
    local verdict
    verdict="$(awk -v m="$2" -v l="$3" 'BEGIN { print (m <= l) ? "PASS" : "FAIL" }')"
    [ "$verdict" = PASS ] || failed=1
    # Counts in full (an openat count of 35,000 is no 3.5e+04), ratios to 4 digits.
    awk -v d="$1" -v m="$2" -v l="$3" -v v="$verdict" 'BEGIN {
        printf (m == int(m) ? "%-58s %10d  <= %-8s %s\n" : "%-58s %10.4g  <= %-8s %s\n"), d, m, l, v }'
}
missing() {
    failed=1
    printf '%-58s %10s  <= %-8s FAIL (%s)\n' "$1" "-" "$2" "$3"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
# against CASE WHAT...: the case's export over the sum of the medians measured beside it.
against() {
    local name="$1" sum=0 what
    shift
    for what in "$@"; do
        sum="$(awk -v s="$sum" -v m="$(median "$work/$name.$what")" 'BEGIN { print s + m }')"
    done
    ratio "${export_s[$name]}" "$sum"
}
# checked CASE DESCRIPTION LIMIT COMMAND...: the target on what COMMAND prints, or FAIL when the
# case did not run (a case of more than one job needs -j).
checked() {
    local name="$1" description="$2" limit="$3"
    shift 3
    if ran "$name"; then
        target "$description" "$("$@")" "$limit"
    else
        missing "$description" "$limit" "no -j option"
    fi
}

# All cores: PARALLEL (-j 8) within LIMIT of SEQUENTIAL (-j 1) on 8 or more cores; where not
# (creating files in one folder scales little on some file systems), within 1.5 of copying its
# CSV files with 8 copiers.
all_cores() {
    local parallel="$1" sequential="$2" limit="$3" by_cores
    if ! ran "$parallel"; then
        missing "$(describe "$parallel") / $(describe "$sequential") (or / copying with 8 copiers)" \
            "$limit" "no -j option"
        return
    fi
    by_cores="$(ratio "${export_s[$parallel]}" "${export_s[$sequential]}")"
    if [ "$(nproc)" -ge 8 ] && awk -v m="$by_cores" -v l="$limit" 'BEGIN { exit !(m <= l) }'; then
        target "$(describe "$parallel") / $(describe "$sequential")" "$by_cores" "$limit"
    else
        target "$(describe "$parallel") / copying its CSV files with 8 copiers" \
            "$(against "$parallel" write8)" 1.5
    fi
}

# Memory per worker: a peak of at most 64 MiB and 16 MiB for each worker.
memory_per_worker() {
    local name="$1"
    checked "$name" "peak RSS of ${case_set[$name]} at -j ${case_jobs[$name]}$(format_of "$name") (MiB)" \
        "$(( 64 + 16 * case_jobs[$name] ))" echo "${rss_mib[$name]:-}"
}

# Opening files: each input file once, each CSV file written twice at most, and a hundred for the
# program's own (libraries and the like).
openat_limit() {
    local set="$1" inputs
    inputs="$(entries "$work/$set.plain")"
    if [ "${set_compression[$set]}" = gzip ]; then
        inputs=$(( inputs + $(entries "$work/$set.gzip") ))
    fi
    echo $(( inputs + 2 * $(entries "$work/$set.csv") + 100 ))
}

printf '%-58s %10s  %-11s %s\n' target measured limit result
target "P1 -j 1 / (read P1 inputs + write its CSV files)" "$(against P1 read1 write1)" 1.5
target "P2 (gzip) / P1" "$(ratio "${export_s[P2]}" "${export_s[P1]}")" 1.3
target "P1 again over its CSV files / P1" "$(ratio "${export_s[P1again]}" "${export_s[P1]}")" 1.2
target "P3 / P3h" "$(ratio "${export_s[P3]}" "${export_s[P3h]}")" 2.1
target "S64 / S1" "$(ratio "${export_s[S64]}" "${export_s[S1]}")" 1.1
target "S64 open descriptors at their peak" "${fds[S64]}" 72
all_cores P3j8 P3 0.25
# The first sets' flat memory; the later cases are held to memory_per_worker.
worst_sequential=0
for name in P1 P1again P2 P3 P3h S1 S4 S16 S64; do
    worst_sequential="$(awk -v a="$worst_sequential" -v b="${rss_mib[$name]}" 'BEGIN { print (b > a) ? b : a }')"
done
target "peak RSS at -j 1, largest of every set (MiB)" "$worst_sequential" 64
memory_per_worker P3j8
# Growth per extra receiver point, from the median peaks of the two sizes.
target "(RSS P3 - RSS P3h) per extra receiver point (bytes)" \
    "$(awk -v a="$(median "$work/P3.rss")" -v b="$(median "$work/P3h.rss")" \
        -v n="$(( scale_p3 - scale_p3h ))" 'BEGIN { print (a - b) * 1024 / n }')" 8
target "M1600 -j 1 / M1 -j 1 (the same points in $scale_m pairs or one)" \
    "$(ratio "${export_s[M1600]}" "${export_s[M1]}")" 1.3
target "M1600 -j 1 openat calls" "$(cat "$work/M1600.openat")" "$(openat_limit M1600)"
all_cores M1600j8 M1600 0.5
checked B200h5j8 "B200 -j 8 --format hdf5 / its inputs read by 8 readers" 1.5 \
    against B200h5j8 read8
checked B200j8 "B200 -j 8 / (8 readers + 8 copiers of its CSV files)" 1.5 \
    against B200j8 read8 write8
for name in M1600 M1 M1600j8 B200h5j8 B200j8; do
    memory_per_worker "$name"
done
if [ "$keep" -eq 1 ]; then
    echo "Kept the sets and the raw measurements in $work"
fi
exit "$failed"
