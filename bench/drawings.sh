# Sourced by the benchmark scripts: building the tools they time in $build_dir, and the
# generated drawings they share in $data_dir, made by $generator (bench/dxf_generator) and reused
# while their size still matches the summary the generator wrote beside them.

# build_target TARGET: builds one target in $build_dir, configuring it first if need be.
build_target() {  # build_target TARGET
  if [[ ! -f $build_dir/CMakeCache.txt ]]; then
    echo "Configuring $build_dir ..."
    cmake -S "$repo" -B "$build_dir" -G Ninja >/dev/null
  fi
  echo "Building $1 in $build_dir ..."
  cmake --build "$build_dir" --target "$1" >/dev/null
}


# info_value FILE KEY: a value from a generator summary.
info_value() { sed -n "s/^$2=//p" "$1"; }

# drawing SIZE: makes sure $data_dir/drawing-SIZE.dxf exists; prints its path.
drawing() {
  local dxf=$data_dir/drawing-$1.dxf info=$data_dir/drawing-$1.info
  if [[ -f $dxf && -f $info && $(stat -c %s "$dxf") == "$(info_value "$info" bytes)" ]]; then
    echo "Reusing $dxf" >&2
  else
    echo "Generating $dxf ..." >&2
    rm -f "$info"
    "$generator" "$1" "$dxf" >"$info.new"
    mv "$info.new" "$info"
  fi
  echo "$dxf"
}
