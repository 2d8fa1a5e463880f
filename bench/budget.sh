#!/usr/bin/env bash
# The whole-process budget of varnop on the sample image, side by side with the floor
# (bench/floor.cpp: read the image once, write the fifteen files plainly).
#
# Prints for both programs the median wall time over many alternating runs, the read and seek
# calls and the bytes they read (from strace), and the peak memory (from /usr/bin/time -v),
# with cat's peak memory on the same image for comparison; then d88info's wall time, text and
# JSON, on a file of 64 copies of the sample image beside cat's on that file; d88merge of three
# damaged dumps of a full 2D disk (bench/dump_images.cpp) beside cat of the three, and d88diff
# of two of them beside cat of both; then varnop, d88info as text, JSON and map on two hostile
# images of nearly 2 GiB (bench/hostile_image.cpp, written sparse), one track of 65,535-byte
# filler records that every table entry points at, alone and with the sectors after the
# fillers, and on six of some 270 MB whose 164 table entries lead
# to 164 interleaved chains of records: heads 16 bytes apart with data of 4,097 bytes, heads
# 24 apart, data of 16,384, data of 2,608 (the records back to back), odd entries leading into
# the chain before, and 64 such disks in one file. It checks the targets:
#   varnop's wall time at most 1.3 x the floor's,
#   bytes read from the image at most 2 x its size,
#   peak memory at most 512 KB above cat's,
#   d88info's wall time on the 64-disk file at most 2 x cat's, as text and as JSON,
#   d88merge's of three 2D dumps at most 3 x cat's of the three, d88diff's of two at most
#   2 x cat's of both,
#   on each hostile image, varnop's and d88info's (text, JSON, map) wall time at most 5 x cat's,
#   on each interleaved one d88split's at most 5 x cat's copying it to a file, writing at most
#   its size, and d88merge's and d88diff's of it and a copy at most 5 x cat's of both, the
#   merge writing at most both's size, and d88info --find-hex's at most 5 x cat's,
#   d88ls's (text, JSON) on two hostile disks of a file system (bench/hostile_fs_image.cpp:
#   every table entry chained to a random cluster, every directory entry a valid file in
#   those chains) at most 5 x cat's;
# then, where emscripten and chromium are installed, the page's own rows (bench/web_bench.mjs,
# on a web build in build/budget-web or BUDGET_WEB_BUILD): the sample and the 64-disk file
# chosen to first map drawn at most 2 x a bare page's, each disk of the 64 opened within
# 100 ms, and the module's JSON at most 3 x the native d88info's. PAGE=0 leaves them out.
# Runnable from a fresh clone: it configures and builds what it needs in build/budget (or
# BUDGET_BUILD) and works in a scratch folder that it removes. RUNS sets the number of timed
# runs of each program (default 201) and HOSTILE_RUNS those on each hostile image (default 5).
# Exit status 0 when every target is met, 2 when one misses.
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUDGET_BUILD:-$root/build/budget}"
runs="${RUNS:-201}"
hostile_runs="${HOSTILE_RUNS:-5}"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v strace >/dev/null || need+=(strace)
[ -x /usr/bin/time ] || need+=(time)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "budget.sh: missing: ${need[*]}" >&2
    exit 1
  fi
  apt-get update >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}" >/dev/null
fi

echo "building in $build ..."
cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target varnop varnop_floor d88info d88merge d88diff d88split d88ls sample_image \
  hostile_image hostile_fs_image dump_images d88conv conv_image >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
image="$scratch/sample.d88"
cp "$build/sample/sample.d88" "$image"
image_size=$(stat -c %s "$image")
varnop="$build/driver/varnop"
floor="$build/bench/varnop_floor"
mkdir "$scratch/varnop" "$scratch/floor" "$scratch/cat"

# run NAME: runs program NAME on the image in its own folder of the scratch area.
run() {
  case "$1" in
    varnop) "$varnop" "$image" >/dev/null ;;
    floor) "$floor" "$image" >/dev/null ;;
    cat) cat "$image" >/dev/null ;;
  esac
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Wall time: the two programs take turns, and which one goes first alternates too, so drift
# in the machine's load reaches both alike.
times_varnop=()
times_floor=()
timed() {
  cd "$scratch/$1"
  local start=$EPOCHREALTIME
  run "$1"
  local end=$EPOCHREALTIME
  local elapsed=$(( ${end/./} - ${start/./} ))
  if [ "$1" = varnop ]; then times_varnop+=("$elapsed"); else times_floor+=("$elapsed"); fi
}
for _ in $(seq 20); do (cd "$scratch/varnop" && run varnop); (cd "$scratch/floor" && run floor); done
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then timed varnop; timed floor; else timed floor; timed varnop; fi
done
cd "$scratch"
wall_varnop=$(printf '%s\n' "${times_varnop[@]}" | median)
wall_floor=$(printf '%s\n' "${times_floor[@]}" | median)

# System calls: every read and seek, and the bytes that came from the image.
syscalls() {
  local log="$scratch/$1.strace"
  (cd "$scratch/$1" && strace -y -o "$log" -e trace=read,pread64,readv,preadv,lseek "$(
    case "$1" in varnop) echo "$varnop" ;; floor) echo "$floor" ;; esac)" "$image" >/dev/null)
  awk -v image="<$image>" '
    /^(read|pread64|readv|preadv)\(/ { reads++; if (index($0, image)) { imageReads++; bytes += $NF } }
    /^lseek\(/ { seeks++ }
    END { printf "%d %d %d %d\n", reads, imageReads, seeks, bytes }' "$log"
}
read -r reads_varnop image_reads_varnop seeks_varnop bytes_varnop < <(syscalls varnop)
read -r reads_floor image_reads_floor seeks_floor bytes_floor < <(syscalls floor)

# Peak memory: the median maximum resident set size of 21 runs.
peak() {
  local program=$1
  for _ in $(seq 21); do
    (cd "$scratch/$program" && case "$program" in
      varnop) /usr/bin/time -v "$varnop" "$image" ;;
      floor) /usr/bin/time -v "$floor" "$image" ;;
      cat) /usr/bin/time -v cat "$image" ;;
    esac 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')
  done | median
}
peak_varnop=$(peak varnop)
peak_floor=$(peak floor)
peak_cat=$(peak cat)

# d88info on 64 full disks: text, JSON and cat take turns, in an order that rotates.
disks="$scratch/disks64.d88"
for _ in $(seq 64); do cat "$image"; done >"$disks"
disks_size=$(stat -c %s "$disks")
d88info="$build/inspect/d88info"
times_text=()
times_json=()
times_cat=()
inspect_once() {
  local start=$EPOCHREALTIME
  case "$1" in
    text) "$d88info" "$disks" >/dev/null ;;
    json) "$d88info" --json "$disks" >/dev/null ;;
    cat) cat "$disks" >/dev/null ;;
  esac
  local end=$EPOCHREALTIME
  local elapsed=$(( ${end/./} - ${start/./} ))
  case "$1" in
    text) times_text+=("$elapsed") ;;
    json) times_json+=("$elapsed") ;;
    cat) times_cat+=("$elapsed") ;;
  esac
}
# d88info exits 2 when it shows a problem; the sample has none, so any other status is a fault.
"$d88info" "$disks" >/dev/null && "$d88info" --json "$disks" >/dev/null
order=(text json cat)
for ((i = 0; i < runs; i++)); do
  for ((j = 0; j < 3; j++)); do inspect_once "${order[(i + j) % 3]}"; done
done
wall_text=$(printf '%s\n' "${times_text[@]}" | median)
wall_json=$(printf '%s\n' "${times_json[@]}" | median)
wall_cat=$(printf '%s\n' "${times_cat[@]}" | median)

# Three dumps of a 2D disk: d88merge of the three beside cat of the three, d88diff of two
# beside cat of both, taking turns in an order that rotates. The dumps' damage lies in
# different places, so the merge repairs all of it (exit 0) and the two differ (exit 1).
mkdir "$scratch/dumps"
"$build/bench/dump_images" "$scratch/dumps"
dumps=("$scratch/dumps/dump1.d88" "$scratch/dumps/dump2.d88" "$scratch/dumps/dump3.d88")
dumps_size=$(cat "${dumps[@]}" | wc -c)
d88merge="$build/merge/d88merge"
d88diff="$build/diff/d88diff"
merged="$scratch/dumps/merged.d88"
"$d88merge" -o "$merged" "${dumps[@]}" >/dev/null
diff_status=0
"$d88diff" "${dumps[0]}" "${dumps[1]}" >/dev/null || diff_status=$?
if [ $diff_status -ne 1 ]; then
  echo "budget.sh: d88diff of two dumps ended with status $diff_status" >&2
  exit 1
fi
declare -A times_dumps
dumps_once() {
  local start=$EPOCHREALTIME
  case "$1" in
    merge) "$d88merge" -o "$merged" "${dumps[@]}" >/dev/null ;;
    cat3) cat "${dumps[@]}" >/dev/null ;;
    diff) "$d88diff" "${dumps[0]}" "${dumps[1]}" >/dev/null || true ;;
    cat2) cat "${dumps[0]}" "${dumps[1]}" >/dev/null ;;
  esac
  local end=$EPOCHREALTIME
  times_dumps[$1]+="$(( ${end/./} - ${start/./} )) "
}
dump_programs=(merge cat3 diff cat2)
for ((i = 0; i < runs; i++)); do
  for ((j = 0; j < 4; j++)); do dumps_once "${dump_programs[(i + j) % 4]}"; done
done
declare -A wall_dumps
for program in "${dump_programs[@]}"; do
  wall_dumps[$program]=$(printf '%s\n' ${times_dumps[$program]} | median)
done

# The hostile images: each program and cat take turns, in an order that rotates. varnop
# finds nothing in the first and every file past the fillers in the second, and nothing in
# the interleaved ones; d88info shows their problems, so exits 2.
hostile_kinds=(fillers sectors-after interleaved interleaved-spaced interleaved-long
  interleaved-dense interleaved-shared interleaved-64)
hostile_programs=(varnop text json map cat)
declare -A wall_hostile hostile_size times_hostile
hostile_once() {  # hostile_once PROGRAM IMAGE
  local start=$EPOCHREALTIME status=0
  case "$1" in
    varnop) (cd "$scratch/varnop" && "$varnop" "$2" >/dev/null 2>&1) || status=$? ;;
    text) "$d88info" "$2" >/dev/null || status=$? ;;
    json) "$d88info" --json "$2" >/dev/null || status=$? ;;
    map) "$d88info" --map "$2" >/dev/null || status=$? ;;
    cat) cat "$2" >/dev/null ;;
  esac
  local end=$EPOCHREALTIME
  if [ "$1" != varnop ] && [ $status -eq 2 ]; then status=0; fi
  if [ $status -ne 0 ]; then
    echo "budget.sh: $1 on $2 ended with status $status" >&2
    exit 1
  fi
  times_hostile[$1]+="$(( ${end/./} - ${start/./} )) "
}
for kind in "${hostile_kinds[@]}"; do
  hostile="$scratch/$kind.d88"
  "$build/bench/hostile_image" "$kind" "$hostile"
  hostile_size[$kind]=$(stat -c %s "$hostile")
  times_hostile=()
  cat "$hostile" >/dev/null
  for ((i = 0; i < hostile_runs; i++)); do
    for ((j = 0; j < 5; j++)); do hostile_once "${hostile_programs[(i + j) % 5]}" "$hostile"; done
  done
  for program in "${hostile_programs[@]}"; do
    wall_hostile[$kind,$program]=$(printf '%s\n' ${times_hostile[$program]} | median)
  done
  rm -f "$hostile"
done

# The programs for dumps and the search on the interleaved images: d88split beside cat
# copying the image to a file, d88merge and d88diff of the image and a copy of it beside cat
# of both, d88info --find-hex beside cat of the image, taking turns. d88merge refuses them (no
# track of either can be compared), d88diff finds differences.
dump_kinds=(interleaved interleaved-spaced interleaved-long interleaved-dense interleaved-shared
  interleaved-64)
dump_programs=(split catcopy merge diff cat2 find cat1)
d88split="$build/split/d88split"
declare -A wall_dump_hostile written_dump_hostile dump_hostile_size times_dump_hostile
dump_hostile_once() {  # dump_hostile_once PROGRAM IMAGE COPY
  local start=$EPOCHREALTIME status=0
  case "$1" in
    split) (cd "$scratch/split" && "$d88split" "$2" >/dev/null 2>&1) || status=$? ;;
    catcopy) cat "$2" >"$scratch/split/copy" ;;
    merge) "$d88merge" -o "$scratch/split/merged.d88" "$2" "$3" >/dev/null 2>&1 || status=$? ;;
    diff) "$d88diff" "$2" "$3" >/dev/null 2>&1 || status=$? ;;
    cat2) cat "$2" "$3" >/dev/null ;;
    # Nothing is found there: exit status 3.
    find) "$d88info" --find-hex 82A0 "$2" >/dev/null || status=$?
      if [ $status -eq 3 ]; then status=0; fi ;;
    cat1) cat "$2" >/dev/null ;;
  esac
  local end=$EPOCHREALTIME
  if [ $status -gt 2 ]; then
    echo "budget.sh: $1 on $2 ended with status $status" >&2
    exit 1
  fi
  times_dump_hostile[$1]+="$(( ${end/./} - ${start/./} )) "
  # What it wrote, at most what it read: every disk of the split, the merged image.
  local written=0
  for f in "$scratch"/split/*.d88; do
    [ -e "$f" ] && written=$((written + $(stat -c %s "$f")))
  done
  if [ "${written_dump_hostile[$kind,$1]:-0}" -lt $written ]; then
    written_dump_hostile[$kind,$1]=$written
  fi
  rm -rf "$scratch/split"
  mkdir "$scratch/split"
}
mkdir -p "$scratch/split"
for kind in "${dump_kinds[@]}"; do
  hostile="$scratch/$kind.d88"
  copy="$scratch/$kind.copy.d88"
  "$build/bench/hostile_image" "$kind" "$hostile"
  cp "$hostile" "$copy"
  dump_hostile_size[$kind]=$(stat -c %s "$hostile")
  times_dump_hostile=()
  cat "$hostile" "$copy" >/dev/null
  for ((i = 0; i < hostile_runs; i++)); do
    for ((j = 0; j < ${#dump_programs[@]}; j++)); do
      dump_hostile_once "${dump_programs[(i + j) % ${#dump_programs[@]}]}" "$hostile" "$copy"
    done
  done
  for program in "${dump_programs[@]}"; do
    wall_dump_hostile[$kind,$program]=$(printf '%s\n' ${times_dump_hostile[$program]} | median)
  done
  rm -f "$hostile" "$copy"
done

# The hostile disks of a file system: every table entry chained to a random cluster, every
# directory entry a valid file in those chains. d88ls, as text and JSON, and cat take turns;
# d88ls finds problems, so exits 2.
fs_kinds=(n88 fat12)
fs_programs=(ls lsjson cat)
d88ls="$build/ls/d88ls"
declare -A wall_fs fs_size times_fs
fs_once() {  # fs_once PROGRAM IMAGE
  local start=$EPOCHREALTIME status=0
  case "$1" in
    ls) "$d88ls" "$2" >/dev/null || status=$? ;;
    lsjson) "$d88ls" --json "$2" >/dev/null || status=$? ;;
    cat) cat "$2" >/dev/null ;;
  esac
  local end=$EPOCHREALTIME
  if [ $status -ne 0 ] && [ $status -ne 2 ]; then
    echo "budget.sh: $1 on $2 ended with status $status" >&2
    exit 1
  fi
  times_fs[$1]+="$(( ${end/./} - ${start/./} )) "
}
for kind in "${fs_kinds[@]}"; do
  disk="$scratch/fs-$kind.d88"
  "$build/bench/hostile_fs_image" "$kind" "$disk"
  fs_size[$kind]=$(stat -c %s "$disk")
  times_fs=()
  for _ in $(seq 5); do "$d88ls" "$disk" >/dev/null || true; cat "$disk" >/dev/null; done
  for ((i = 0; i < runs; i++)); do
    for ((j = 0; j < 3; j++)); do fs_once "${fs_programs[(i + j) % 3]}" "$disk"; done
  done
  for program in "${fs_programs[@]}"; do
    wall_fs[$kind,$program]=$(printf '%s\n' ${times_fs[$program]} | median)
  done
  rm -f "$disk"
done

# Conversions of a 2HD disk by d88conv, to each format and back, each beside cat copying its
# input to a file (what a conversion does at the least: read the input, write a file), taking
# turns; then d88conv on two inputs whose headers claim far more than
# the file holds, which it refuses (exit 1), beside cat of the input.
d88conv="$build/conv/d88conv"
mkdir "$scratch/conv"
"$build/bench/conv_image" 2hd "$scratch/conv/disk.d88"
conv_formats=(hdm fdi imd hfe)
for f in "${conv_formats[@]}"; do "$d88conv" "$scratch/conv/disk.d88" "$scratch/conv/disk.$f" >/dev/null; done
declare -A times_conv wall_conv
conv_once() {  # conv_once KIND FORMAT
  local in out status=0
  case "$1" in
    to|catto) in="$scratch/conv/disk.d88"; out="$scratch/conv/out.$2" ;;
    from|catfrom) in="$scratch/conv/disk.$2"; out="$scratch/conv/back-$2.d88" ;;
  esac
  local start=$EPOCHREALTIME
  case "$1" in
    to|from) "$d88conv" "$in" "$out" >/dev/null || status=$? ;;
    catto|catfrom) cat "$in" >"$scratch/conv/copy" ;;
  esac
  local end=$EPOCHREALTIME
  if [ $status -ne 0 ]; then
    echo "budget.sh: d88conv $in $out ended with status $status" >&2
    exit 1
  fi
  times_conv[$1,$2]+="$(( ${end/./} - ${start/./} )) "
}
conv_kinds=(to catto from catfrom)
for f in "${conv_formats[@]}"; do
  conv_once to "$f"; conv_once from "$f"
  for ((i = 0; i < runs; i++)); do
    for ((j = 0; j < 4; j++)); do conv_once "${conv_kinds[(i + j) % 4]}" "$f"; done
  done
  for kind in "${conv_kinds[@]}"; do
    wall_conv[$kind,$f]=$(printf '%s\n' ${times_conv[$kind,$f]} | median)
  done
done
conv_hostile=(imd-fill hfe-list)
declare -A wall_conv_hostile conv_hostile_size
for kind in "${conv_hostile[@]}"; do
  ext=${kind%%-*}
  hostile="$scratch/conv/$kind.$ext"
  "$build/bench/conv_image" "$kind" "$hostile"
  conv_hostile_size[$kind]=$(stat -c %s "$hostile")
  times_d=() times_c=()
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    if "$d88conv" "$hostile" "$scratch/conv/hostile.d88" >/dev/null 2>&1; then
      echo "budget.sh: d88conv took the hostile $kind" >&2
      exit 1
    fi
    end=$EPOCHREALTIME
    times_d+=("$(( ${end/./} - ${start/./} ))")
    start=$EPOCHREALTIME
    cat "$hostile" >/dev/null
    end=$EPOCHREALTIME
    times_c+=("$(( ${end/./} - ${start/./} ))")
  done
  wall_conv_hostile[$kind,conv]=$(printf '%s\n' "${times_d[@]}" | median)
  wall_conv_hostile[$kind,cat]=$(printf '%s\n' "${times_c[@]}" | median)
done

printf '\nsample image: %d bytes; median of %d timed runs of each program, alternating\n' "$image_size" "$runs"
printf 'machine: %s CPUs, %s; load average %s\n' "$(nproc)" \
  "$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf 'reads, all: every read call, the dynamic loader too; image reads, image bytes: on the image alone\n\n'
printf '%-8s %12s %12s %12s %12s %14s %12s\n' program "wall (us)" "reads, all" "image reads" seeks "image bytes" "peak (KB)"
printf '%-8s %12d %12d %12d %12d %14d %12d\n' varnop "$wall_varnop" "$reads_varnop" "$image_reads_varnop" "$seeks_varnop" "$bytes_varnop" "$peak_varnop"
printf '%-8s %12d %12d %12d %12d %14d %12d\n' floor "$wall_floor" "$reads_floor" "$image_reads_floor" "$seeks_floor" "$bytes_floor" "$peak_floor"
printf '%-8s %12s %12s %12s %12s %14s %12d\n' cat - - - - - "$peak_cat"
printf '\n64 disks: %d bytes; median of %d timed runs of each, taking turns\n\n' "$disks_size" "$runs"
printf '%-14s %12s\n' program "wall (us)"
printf '%-14s %12d\n' "d88info" "$wall_text" "d88info --json" "$wall_json" cat "$wall_cat"
printf '\nthree 2D dumps: %d bytes; median of %d timed runs of each, taking turns\n\n' \
  "$dumps_size" "$runs"
printf '%-22s %12s\n' program "wall (us)"
printf '%-22s %12d\n' "d88merge of three" "${wall_dumps[merge]}" "cat of three" "${wall_dumps[cat3]}" \
  "d88diff of two" "${wall_dumps[diff]}" "cat of two" "${wall_dumps[cat2]}"
for kind in "${hostile_kinds[@]}"; do
  printf '\nhostile image %s: %d bytes; median of %d timed runs of each, taking turns\n\n' \
    "$kind" "${hostile_size[$kind]}" "$hostile_runs"
  printf '%-14s %12s\n' program "wall (us)"
  printf '%-14s %12d\n' varnop "${wall_hostile[$kind,varnop]}" \
    d88info "${wall_hostile[$kind,text]}" "d88info --json" "${wall_hostile[$kind,json]}" \
    "d88info --map" "${wall_hostile[$kind,map]}" cat "${wall_hostile[$kind,cat]}"
done
for kind in "${dump_kinds[@]}"; do
  printf '\nhostile image %s for the programs for dumps: %d bytes; median of %d timed runs\n\n' \
    "$kind" "${dump_hostile_size[$kind]}" "$hostile_runs"
  printf '%-26s %12s %14s\n' program "wall (us)" "written (B)"
  for program in "${dump_programs[@]}"; do
    case "$program" in
      split) label="d88split IMAGE" ;;
      catcopy) label="cat IMAGE > COPY" ;;
      merge) label="d88merge IMAGE COPY" ;;
      diff) label="d88diff IMAGE COPY" ;;
      cat2) label="cat IMAGE COPY" ;;
      find) label="d88info --find-hex 82A0" ;;
      cat1) label="cat IMAGE" ;;
    esac
    printf '%-26s %12d %14d\n' "$label" "${wall_dump_hostile[$kind,$program]}" \
      "${written_dump_hostile[$kind,$program]:-0}"
  done
done
echo

status=0
for kind in "${fs_kinds[@]}"; do
  printf '\nhostile disk of %s: %d bytes; median of %d timed runs of each, taking turns\n\n' \
    "$kind" "${fs_size[$kind]}" "$runs"
  printf '%-14s %12s\n' program "wall (us)"
  printf '%-14s %12d\n' d88ls "${wall_fs[$kind,ls]}" "d88ls --json" "${wall_fs[$kind,lsjson]}" \
    cat "${wall_fs[$kind,cat]}"
done

printf '\nconversions of a 2HD disk of %d bytes; median of %d timed runs of each, taking turns\n\n' \
  "$(stat -c %s "$scratch/conv/disk.d88")" "$runs"
printf '%-24s %12s %16s\n' conversion "wall (us)" "cat IN > (us)"
for f in "${conv_formats[@]}"; do
  printf '%-24s %12d %16d\n' "d88 to $f" "${wall_conv[to,$f]}" "${wall_conv[catto,$f]}" \
    "$f to d88" "${wall_conv[from,$f]}" "${wall_conv[catfrom,$f]}"
done
for kind in "${conv_hostile[@]}"; do
  printf '\nhostile input %s: %d bytes, refused; median of %d timed runs\n\n' "$kind" \
    "${conv_hostile_size[$kind]}" "$runs"
  printf '%-14s %12d\n' d88conv "${wall_conv_hostile[$kind,conv]}" cat "${wall_conv_hostile[$kind,cat]}"
done

check() {  # check WHAT VERDICT-EXPRESSION DETAIL
  if awk "BEGIN { exit !($2) }"; then echo "met:    $1 ($3)"; else echo "missed: $1 ($3)"; status=2; fi
}
check "varnop wall time at most 1.3 x the floor's" "$wall_varnop <= 1.3 * $wall_floor" \
  "$(awk "BEGIN { printf \"%.2f x\", $wall_varnop / $wall_floor }")"
check "bytes read at most 2 x the image size" "$bytes_varnop <= 2 * $image_size" \
  "$(awk "BEGIN { printf \"%.2f x\", $bytes_varnop / $image_size }")"
check "peak memory at most 512 KB above cat's" "$peak_varnop <= $peak_cat + 512" \
  "$((peak_varnop - peak_cat)) KB above"
check "d88info on 64 disks at most 2 x cat's wall time" "$wall_text <= 2 * $wall_cat" \
  "$(awk "BEGIN { printf \"%.2f x\", $wall_text / $wall_cat }")"
check "d88info --json on 64 disks at most 2 x cat's wall time" "$wall_json <= 2 * $wall_cat" \
  "$(awk "BEGIN { printf \"%.2f x\", $wall_json / $wall_cat }")"
check "d88merge of three 2D dumps at most 3 x cat's wall time" \
  "${wall_dumps[merge]} <= 3 * ${wall_dumps[cat3]}" \
  "$(awk "BEGIN { printf \"%.2f x\", ${wall_dumps[merge]} / ${wall_dumps[cat3]} }")"
check "d88diff of two 2D dumps at most 2 x cat's wall time" \
  "${wall_dumps[diff]} <= 2 * ${wall_dumps[cat2]}" \
  "$(awk "BEGIN { printf \"%.2f x\", ${wall_dumps[diff]} / ${wall_dumps[cat2]} }")"
for kind in "${hostile_kinds[@]}"; do
  cat_time=${wall_hostile[$kind,cat]}
  for program in varnop text json map; do
    case "$program" in
      varnop) label=varnop ;;
      text) label=d88info ;;
      json) label="d88info --json" ;;
      map) label="d88info --map" ;;
    esac
    check "$label on the hostile image $kind at most 5 x cat's wall time" \
      "${wall_hostile[$kind,$program]} <= 5 * $cat_time" \
      "$(awk "BEGIN { printf \"%.2f x\", ${wall_hostile[$kind,$program]} / $cat_time }")"
  done
done
for kind in "${dump_kinds[@]}"; do
  size=${dump_hostile_size[$kind]}
  check "d88split on the hostile image $kind at most 5 x cat's wall time copying it" \
    "${wall_dump_hostile[$kind,split]} <= 5 * ${wall_dump_hostile[$kind,catcopy]}" \
    "$(awk "BEGIN { printf \"%.2f x\", ${wall_dump_hostile[$kind,split]} / ${wall_dump_hostile[$kind,catcopy]} }")"
  check "d88split on the hostile image $kind writes at most the image's size" \
    "${written_dump_hostile[$kind,split]:-0} <= $size" "${written_dump_hostile[$kind,split]:-0} bytes"
  for program in merge diff; do
    check "d88$program of the hostile image $kind and a copy at most 5 x cat's wall time of both" \
      "${wall_dump_hostile[$kind,$program]} <= 5 * ${wall_dump_hostile[$kind,cat2]}" \
      "$(awk "BEGIN { printf \"%.2f x\", ${wall_dump_hostile[$kind,$program]} / ${wall_dump_hostile[$kind,cat2]} }")"
  done
  check "d88info --find-hex on the hostile image $kind at most 5 x cat's wall time" \
    "${wall_dump_hostile[$kind,find]} <= 5 * ${wall_dump_hostile[$kind,cat1]}" \
    "$(awk "BEGIN { printf \"%.2f x\", ${wall_dump_hostile[$kind,find]} / ${wall_dump_hostile[$kind,cat1]} }")"
  check "d88merge of the hostile image $kind and a copy writes at most both's size" \
    "${written_dump_hostile[$kind,merge]:-0} <= 2 * $size" "${written_dump_hostile[$kind,merge]:-0} bytes"
done
for kind in "${fs_kinds[@]}"; do
  cat_time=${wall_fs[$kind,cat]}
  for program in ls lsjson; do
    label=d88ls
    [ "$program" = lsjson ] && label="d88ls --json"
    check "$label on the hostile disk of $kind at most 5 x cat's wall time" \
      "${wall_fs[$kind,$program]} <= 5 * $cat_time" \
      "$(awk "BEGIN { printf \"%.2f x\", ${wall_fs[$kind,$program]} / $cat_time }")"
  done
done

for f in "${conv_formats[@]}"; do
  limit=3
  [ "$f" = hfe ] && limit=10
  for way in to from; do
    if [ $way = to ]; then label="d88conv of a 2HD disk to $f"; else label="d88conv of a 2HD disk from $f"; fi
    check "$label at most $limit x cat's wall time copying its input" \
      "${wall_conv[$way,$f]} <= $limit * ${wall_conv[cat$way,$f]}" \
      "$(awk "BEGIN { printf \"%.2f x\", ${wall_conv[$way,$f]} / ${wall_conv[cat$way,$f]} }")"
  done
done
for kind in "${conv_hostile[@]}"; do
  check "d88conv refusing the hostile $kind at most 5 x cat's wall time" \
    "${wall_conv_hostile[$kind,conv]} <= 5 * ${wall_conv_hostile[$kind,cat]}" \
    "$(awk "BEGIN { printf \"%.2f x\", ${wall_conv_hostile[$kind,conv]} / ${wall_conv_hostile[$kind,cat]} }")"
done

if [ "${PAGE:-1}" != 0 ] && command -v emcmake >/dev/null && [ -x /usr/bin/chromium ]; then
  web_build="${BUDGET_WEB_BUILD:-$root/build/budget-web}"
  echo
  echo "the page: building in $web_build ..."
  (cd "$root" && cmake --preset web -B "$web_build" >/dev/null &&
    NODE_PATH=/usr/share/nodejs cmake --build "$web_build" >/dev/null)
  if node "$root/bench/web_bench.mjs" "$web_build"; then
    echo "met:    the page's rows"
  else
    echo "missed: the page's rows"
    status=2
  fi
else
  echo "the page's rows: left out (PAGE=0, or no emscripten or chromium)"
fi
exit $status
