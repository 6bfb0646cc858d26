# Sourced by the source checks (check-no-scoped-trace.sh, check-testing-headers.sh).
# list_source_files <root> <out file> [<folder under root>...]: writes the C and C++ files
# and resource scripts under <root>, NUL-separated, to <out file>, leaving out dot
# folders, build trees (build/ at the root and any folder holding a CMakeCache.txt) and
# the folders named. Fails when the listing does.
list_source_files() {
  local root="$1" out="$2" folder
  shift 2
  local prune=(-path "$root/build" -o -name '.*' -o \( -type d -exec test -e '{}/CMakeCache.txt' \; \))
  for folder in "$@"; do prune+=(-o -path "$root/$folder"); done
  find "$root" -mindepth 1 \( "${prune[@]}" \) -prune \
    -o -type f \( -name '*.h' -o -name '*.hh' -o -name '*.hpp' -o -name '*.hxx' -o -name '*.inl' -o -name '*.ipp' \
       -o -name '*.tpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.cxx' -o -name '*.c' -o -name '*.rc' \) \
    -print0 >"$out"
}
