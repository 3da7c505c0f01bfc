#!/usr/bin/env bash
# Times dxfcollapse --plain (the plain rule), or its default with SHAPES=1, against cp on the same
# generated DXF drawing, in one run.
#
#   bench/run.sh [SIZE]               SIZE as dxf_generator takes it (1G, 256M, ...); default 1G
#   FORM=binary bench/run.sh [SIZE]   the same on the drawing's binary DXF form
#
# SIZE is the size of the generated ASCII drawing in both forms; its binary form is smaller
# (about 5/8 of it), and the summary gives the binary file's own size and throughput.
#
# Environment (all optional):
#   FORM           ascii (default) or binary: which form of the drawing is timed
#   BUILD_DIR      build folder that holds bench/dxf_generator, bench/dxf_to_binary (binary form
#                  only) and cli/dxfcollapse (default: build)
#   DATA_DIR       folder for the drawings and the outputs (default: bench/data, git-ignored)
#   RUNS           timed runs of each command (default: 5); the MEDIAN of the runs is what the
#                  ratio, throughput and memory figures use (the best run is shown beside it)
#   DXFCOLLAPSE    the program to time (default: $BUILD_DIR/cli/dxfcollapse)
#   SHAPES         1: times dxfcollapse's default, which keeps mirrored entities' shapes, instead
#                  of --plain; exit status 4 (some entity could not keep its shape) counts as a
#                  success, and the output's size and line count, which the rewrites change, are
#                  not checked (the small drawing's check still holds --plain to the reference)
#   REPORT         1: dxfcollapse also writes its report, --report=$DATA_DIR/report.json (removed
#                  before each run), so that the report's cost can be held against a plain run
#   CHECK_SIZE     size of the small drawing whose collapsed output is compared byte for byte with
#                  an independent reference: tests/tools/reference_collapse.awk for the ASCII form,
#                  tests/tools/reference_collapse.py (needs python3) for the binary form
#                  (default: 8M; 0 skips that check)
#
# Building: the script uses the binaries in BUILD_DIR. If one is missing it builds just that
# target with cmake (configuring BUILD_DIR with Ninja first if it has no CMakeCache.txt); nothing
# is rebuilt when the binaries exist, so rebuild yourself after changing the code.
#
# Data: the drawing is $DATA_DIR/drawing-SIZE.dxf with the generator's summary beside it in
# drawing-SIZE.info. Both are reused when the file's size still matches the summary; otherwise the
# drawing is generated again (the generator is deterministic, so the bytes are the same). The
# binary form is $DATA_DIR/drawing-SIZE.bin.dxf, converted from the ASCII one by dxf_to_binary,
# with the converter's summary in drawing-SIZE.bin.info; it is reused on the same terms, and when
# it is newer than the ASCII drawing.
#
# Measuring: the input is read once before timing, so every run starts with it in the page cache,
# and one untimed run of each command comes first. Before each run both outputs are removed and
# `sync` flushes earlier writes, so every run starts from the same state and none pays for
# another's write-back (on a virtual machine a leftover 1 GiB output can make the next run's
# fresh page-cache pages several times dearer). cp and dxfcollapse runs alternate. Each run goes
# through `/usr/bin/time -v` for the peak resident set size and the exit status; the wall time is
# taken with bash's microsecond clock around that same call (time -v prints only hundredths; its
# figure is shown per run for comparison). That clock also counts starting /usr/bin/time itself,
# about 10 ms; the script measures this overhead (`/usr/bin/time -v true`) and subtracts it from
# the medians and best runs in the summary, so that it does not flatter the ratio.
#
# Baselines: cp is the copy floor the ratio is taken against. dxfcollapse also makes its output
# durable before it names it (the data is on the disk when the name appears), which cp does not;
# so a third command, cp followed by `sync --data` of the copy, times the same copy made durable,
# and the summary gives the ratio to it as well. It runs through bash -c, whose start (a few
# milliseconds) is not subtracted.
#
# Checks: dxfcollapse must exit 0 and write exactly the size the generator predicts for the
# collapsed drawing, with as many lines as the input; on a small drawing (CHECK_SIZE) its output
# must equal the awk reference below byte for byte. In the binary form the collapse rewrites
# doubles in place: the output must have the input's size and differ from it (cmp stops at the
# first difference, which comes early), and on the small drawing it must equal the Python
# reference byte for byte. Comparing the large output byte by byte would take longer than the
# benchmark, so the small drawing stands for it.
set -euo pipefail

die() {
  echo "run.sh: $*" >&2
  exit 1
}

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size_arg=${1:-1G}
form=${FORM:-ascii}
build_dir=${BUILD_DIR:-$repo/build}
data_dir=${DATA_DIR:-$repo/bench/data}
runs=${RUNS:-5}
shapes=${SHAPES:-0}
mode_args=(--plain)
[[ $shapes == 0 ]] || mode_args=()
report_file=
[[ ${REPORT:-0} == 0 ]] || report_file=$data_dir/report.json
check_size=${CHECK_SIZE:-8M}
generator=$build_dir/bench/dxf_generator
converter=$build_dir/bench/dxf_to_binary
dxfcollapse=${DXFCOLLAPSE:-$build_dir/cli/dxfcollapse}

[[ $runs =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number, not '$runs'"
[[ $form == ascii || $form == binary ]] || die "FORM must be ascii or binary, not '$form'"
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (Debian package: time)"

# shellcheck source=bench/drawings.sh
source "$repo/bench/drawings.sh"
[[ -x $generator ]] || build_target dxf_generator
if [[ $form == binary ]]; then
  [[ -x $converter ]] || build_target dxf_to_binary
  [[ -x $converter ]] || die "no converter at $converter"
  if [[ $check_size != 0 ]]; then
    command -v python3 >/dev/null || die "python3 is needed for the reference (or CHECK_SIZE=0)"
  fi
fi
if [[ ! -x $dxfcollapse && -z ${DXFCOLLAPSE:-} ]]; then build_target dxfcollapse; fi
[[ -x $generator ]] || die "no generator at $generator"
[[ -x $dxfcollapse ]] || die "no dxfcollapse at $dxfcollapse"

mkdir -p "$data_dir"


# binary_drawing SIZE: makes sure $data_dir/drawing-SIZE.bin.dxf, the binary form of
# drawing-SIZE.dxf, exists; prints its path.
binary_drawing() {
  local dxf
  dxf=$(drawing "$1")
  local bin=${dxf%.dxf}.bin.dxf info=${dxf%.dxf}.bin.info
  if [[ -f $bin && -f $info && $bin -nt $dxf &&
    $(stat -c %s "$bin") == "$(info_value "$info" bytes)" ]]; then
    echo "Reusing $bin" >&2
  else
    echo "Converting $dxf to binary DXF ..." >&2
    rm -f "$info"
    "$converter" "$dxf" "$bin" >"$info.new"
    mv "$info.new" "$info"
  fi
  echo "$bin"
}

# drawing_in_form SIZE: the drawing to use, in the chosen form.
drawing_in_form() {
  if [[ $form == binary ]]; then binary_drawing "$1"; else drawing "$1"; fi
}

# The collapse rules, written independently in awk (tests/tools/reference_collapse.awk) for ASCII
# drawings and in Python (tests/tools/reference_collapse.py) for binary ones.
# reference_collapse INPUT OUTPUT
reference_collapse() {
  if [[ $form == binary ]]; then
    python3 "$repo/tests/tools/reference_collapse.py" "$1" "$2"
  else
    LC_ALL=C awk -f "$repo/tests/tools/reference_collapse.awk" "$1" >"$2"
  fi
}

# Timed runs. timed NAME CMD...: one run; sets run_seconds, run_rss_kb and run_status.
timed() {
  local name=$1 report=$data_dir/time.txt
  shift
  rm -f "$cp_out" "$collapse_out" "$durable_out" ${report_file:+"$report_file"}
  sync
  local start=$EPOCHREALTIME
  set +e
  /usr/bin/time -v -o "$report" "$@" 2>"$data_dir/$name.stderr"
  set -e
  local end=$EPOCHREALTIME
  run_seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
  run_rss_kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$report")
  run_status=$(sed -n 's/^[[:space:]]*Exit status: //p' "$report")
  local coarse
  coarse=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$report")
  printf '  %-11s %8.3f s  (time -v %s)  peak RSS %8.1f MiB  exit %s\n' "$name" "$run_seconds" \
    "$coarse" "$(awk -v k="$run_rss_kb" 'BEGIN { print k / 1024 }')" "$run_status"
}

median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
best() { printf '%s\n' "$@" | sort -g | head -1; }

# --- correctness on a small drawing, against the reference
if [[ $check_size != 0 ]]; then
  small=$(drawing_in_form "$check_size")
  rm -f "$data_dir/small-collapsed.dxf" "$data_dir/small-reference.dxf"
  "$dxfcollapse" --plain "$small" "$data_dir/small-collapsed.dxf" ||
    die "dxfcollapse failed on $small (exit $?)"
  reference_collapse "$small" "$data_dir/small-reference.dxf" ||
    die "the reference failed on $small (exit $?)"
  cmp -s "$data_dir/small-collapsed.dxf" "$data_dir/small-reference.dxf" ||
    die "dxfcollapse output differs from the reference: see $data_dir/small-*.dxf"
  if [[ $form == binary ]]; then
    ! cmp -s "$small" "$data_dir/small-collapsed.dxf" ||
      die "the collapsed $(basename "$small") equals the input: nothing was rewritten"
    reference_name="Python reference (tests/tools/reference_collapse.py)"
  else
    reference_name="awk reference"
  fi
  echo "Check: dxfcollapse output of $(basename "$small") equals the $reference_name byte for byte."
  rm -f "$data_dir/small-collapsed.dxf" "$data_dir/small-reference.dxf"
fi

# --- the benchmark
input=$(drawing_in_form "$size_arg")
info=${input%.dxf}.info
bytes=$(stat -c %s "$input")
if [[ $form == binary ]]; then
  expected_bytes=$bytes  # doubles are rewritten in place
  pairs=$(info_value "$info" pairs)
  rewritten=$(info_value "$info" rewritten_values)
else
  expected_bytes=$(info_value "$info" collapsed_bytes)
  expected_lines=$(info_value "$info" lines)
fi
cp_out=$data_dir/cp-output.dxf
collapse_out=$data_dir/collapsed-output.dxf
durable_out=$data_dir/durable-output.dxf

cat "$input" >/dev/null  # into the page cache

overheads=()
for ((r = 0; r < 5; r++)); do
  start=$EPOCHREALTIME
  /usr/bin/time -v -o "$data_dir/time.txt" true
  end=$EPOCHREALTIME
  overheads+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
done
overhead=$(median "${overheads[@]}")

echo
echo "Machine: $(nproc) CPUs, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)," \
  "$(findmnt -no FSTYPE -T "$data_dir" 2>/dev/null || stat -f -c %T "$data_dir") file system, $(cp --version | head -1)"
echo "Runs (one untimed warm-up of each, then $runs of each, alternating):"
cp_times=() cp_rss=() dc_times=() dc_rss=() durable_times=()
for ((r = 0; r <= runs; r++)); do
  ((r > 0)) || echo "  warm-up:"
  ((r != 1)) || echo "  timed:"
  timed cp cp "$input" "$cp_out"
  [[ $run_status == 0 ]] || die "cp failed: $(cat "$data_dir/cp.stderr")"
  ((r == 0)) || cp_times+=("$run_seconds") cp_rss+=("$run_rss_kb")

  # shellcheck disable=SC2016  # $1 and $2 are the inner shell's arguments
  timed cp+sync bash -c 'cp "$1" "$2" && sync --data "$2"' durable "$input" "$durable_out"
  [[ $run_status == 0 ]] || die "cp + sync failed: $(cat "$data_dir/cp+sync.stderr")"
  ((r == 0)) || durable_times+=("$run_seconds")

  timed dxfcollapse "$dxfcollapse" "${mode_args[@]}" ${report_file:+"--report=$report_file"} \
    "$input" "$collapse_out"
  [[ $run_status == 0 || ($shapes == 1 && $run_status == 4) ]] ||
    die "dxfcollapse exited with $run_status: $(cat "$data_dir/dxfcollapse.stderr")"
  out_bytes=$(stat -c %s "$collapse_out")
  [[ $shapes == 1 || $out_bytes == "$expected_bytes" ]] ||
    die "dxfcollapse wrote $out_bytes bytes; the collapsed drawing has $expected_bytes"
  ((r == 0)) || dc_times+=("$run_seconds") dc_rss+=("$run_rss_kb")
done
if [[ $form == binary ]]; then
  ! cmp -s "$input" "$collapse_out" || die "dxfcollapse output equals the input: nothing rewritten"
elif [[ $shapes != 1 ]]; then
  out_lines=$(wc -l <"$collapse_out")
  [[ $out_lines == "$expected_lines" ]] ||
    die "dxfcollapse wrote $out_lines lines; the drawing has $expected_lines"
fi
rm -f "$collapse_out" "$cp_out" "$durable_out" ${report_file:+"$report_file"} "$data_dir/time.txt" "$data_dir/cp.stderr" \
  "$data_dir/cp+sync.stderr" "$data_dir/dxfcollapse.stderr"

net() { awk -v t="$1" -v o="$overhead" 'BEGIN { printf "%.4f", t - o }'; }
cp_s=$(net "$(median "${cp_times[@]}")")
dc_s=$(net "$(median "${dc_times[@]}")")
cp_best=$(net "$(best "${cp_times[@]}")")
dc_best=$(net "$(best "${dc_times[@]}")")
durable_s=$(net "$(median "${durable_times[@]}")")
durable_best=$(net "$(best "${durable_times[@]}")")
cp_kb=$(median "${cp_rss[@]}")
dc_kb=$(median "${dc_rss[@]}")
echo
awk -v bytes="$bytes" -v lines="${expected_lines:-0}" -v cp_s="$cp_s" -v dc_s="$dc_s" \
  -v cp_best="$cp_best" -v dc_best="$dc_best" -v cp_kb="$cp_kb" -v dc_kb="$dc_kb" \
  -v durable_s="$durable_s" -v durable_best="$durable_best" \
  -v out="$expected_bytes" -v runs="$runs" -v overhead="$overhead" -v form="$form" \
  -v pairs="${pairs:-0}" -v rewritten="${rewritten:-0}" -v shapes="$shapes" 'BEGIN {
  mib = 1024 * 1024
  if (form == "binary") {
    printf "File:                       %d bytes (%.1f MiB), binary DXF, %d pairs, %d doubles to rewrite\n",
           bytes, bytes / mib, pairs, rewritten
    if (shapes == 1) printf "Output checked:             exit 0 or 4 (shapes kept), differs from the input\n"
    else printf "Output checked:             exit 0, %d bytes (the input size), differs from the input\n", out
  } else {
    printf "File:                       %d bytes (%.1f MiB), %d lines\n", bytes, bytes / mib, lines
    if (shapes == 1) printf "Output checked:             exit 0 or 4 (shapes kept)\n"
    else printf "Output checked:             exit 0, %d bytes, %d lines\n", out, lines
  }
  printf "Median of %d timed runs (best run in brackets), less %.1f ms for starting time -v:\n",
         runs, overhead * 1000
  printf "  cp time:                  %.3f s  (%.3f s)\n", cp_s, cp_best
  printf "  dxfcollapse time:         %.3f s  (%.3f s)\n", dc_s, dc_best
  printf "  ratio dxfcollapse / cp:   %.2f  (%.2f)\n", dc_s / cp_s, dc_best / cp_best
  printf "  cp + sync --data time:    %.3f s  (%.3f s), %.2f x cp\n", durable_s, durable_best,
         durable_s / cp_s
  printf "  ratio to cp + sync:       %.2f  (%.2f)\n", dc_s / durable_s, dc_best / durable_best
  printf "  dxfcollapse throughput:   %.0f MiB/s  (%.0f MiB/s)\n", bytes / mib / dc_s,
         bytes / mib / dc_best
  printf "  cp peak RSS:              %.1f MiB\n", cp_kb / 1024
  printf "  dxfcollapse peak RSS:     %.1f MiB = %.2f x file size\n", dc_kb / 1024,
         dc_kb * 1024 / bytes
}'
