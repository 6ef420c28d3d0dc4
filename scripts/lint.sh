#!/usr/bin/env bash
# The linters, each failing on any finding:
#   clang-format  the layout of src/, tests/, bench/ and fuzz/ (.clang-format)
#   clang-tidy    src/ and tests/, as the build compiles them (.clang-tidy)
#   cppcheck      src/, tests/, bench/ and fuzz/
#   ShellCheck    the shell scripts: scripts/ and .ci/run
#   layers        the #include lines of src/ run downwards only
# All of them run even when one fails; the exit status is 1 if any failed.
#
# Usage: scripts/lint.sh [build folder]   (default: build; its compile_commands.json is used)
# Environment: JOBS (default 2)
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$root" && realpath "${1:-build}")"
jobs="${JOBS:-2}"
cd "$root" || exit 1

dirs=()
for d in src tests bench fuzz; do
  [ -d "$d" ] && dirs+=("$d")
done
mapfile -t sources < <(find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
failed=()

echo "== clang-format (${#sources[@]} files)"
clang-format --dry-run -Werror "${sources[@]}" || failed+=(clang-format)

# The C++ sources of src/ and tests/ that the build compiles; their headers
# are checked through them (HeaderFilterRegex). The one C file, the library
# the fault tests preload, replaces C library functions under their own
# names, which these checks are right to dislike anywhere else.
echo "== clang-tidy"
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure the build first (make build)"
  failed+=(clang-tidy)
else
  mapfile -t compiled < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    grep -E "^$root/(src|tests)/.*\.cpp$" | sort -u)
  # One clang-tidy a file, two at a time; a file's findings are printed
  # together, and only when there are any.
  # shellcheck disable=SC2016  # expanded by the inner sh, on purpose
  printf '%s\n' "${compiled[@]}" | xargs -P "$jobs" -I{} sh -c '
    out="$(clang-tidy -p "$1" --quiet "$2" 2>&1)" || { printf "%s\n" "$out"; exit 1; }' sh "$build" {} ||
    failed+=(clang-tidy)
  echo "${#compiled[@]} files checked"
fi

# cppcheck is given the build's definitions, which are string literals
# (with a name only tested by #ifdef set to 1, `"LD_PRELOAD=" QUORVEL_FAULT_SHIM`
# is a syntax error, and 2.10 skips that configuration without a word);
# --force keeps every other configuration checked as well. From 2.11 on,
# cppcheck cuts its search of branches short unless asked for the exhaustive
# one (and says so, a line for each file): it is asked for it, as it costs
# under a second here.
echo "== cppcheck"
depth=()
cppcheck --help | grep -q -- '--check-level' && depth=(--check-level=exhaustive)
cppcheck --quiet --error-exitcode=1 --inline-suppr --enable=warning,performance,portability \
  --std=c++17 --language=c++ --library=googletest -j "$jobs" -I src "${depth[@]}" \
  --force -D'QUORVEL_BINARY="quorvel"' -D'QUORVEL_SOURCE_DIR="."' -D'QUORVEL_FAULT_SHIM="fault_shim.so"' \
  --suppress=missingIncludeSystem \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' \
  "${dirs[@]}" || failed+=(cppcheck)

echo "== shellcheck"
mapfile -t scripts < <(find scripts .ci -type f \( -name '*.sh' -o -name run \) | sort)
shellcheck -x "${scripts[@]}" || failed+=(shellcheck)
echo "${#scripts[@]} scripts checked"

# The program's layers include one way only, downwards:
#   main -> shell -> ordering, save -> roster -> console -> text
# and the platform's pieces beside them (writing files, the terminal, the
# columns a character takes, the program's end), which any layer may include and which include none.
echo "== layers"
layer_of() {
  case "$1" in
    text) echo 1 ;; console) echo 2 ;; roster) echo 3 ;; ordering | save) echo 4 ;;
    shell) echo 5 ;; main) echo 6 ;;
    character_table | character_table_ranges | display_width | file_io | line_editor | name_encoding) echo beside ;;
    program_exit | terminal | windows_api) echo beside ;;
    *) echo unknown ;;
  esac
}
layers_ok=1
for file in src/*.cpp src/*.h; do
  self="$(basename "$file")"
  self="${self%.*}"
  self="${self%_posix}"
  self="${self%_windows}"
  mine="$(layer_of "$self")"
  while read -r included; do
    other="${included%.h}"
    [ "$other" = "$self" ] && continue
    theirs="$(layer_of "$other")"
    if [ "$mine" = unknown ] || [ "$theirs" = unknown ]; then
      echo "$file: \"$included\": a file of no known layer (add it to layer_of in scripts/lint.sh)"
      layers_ok=0
    elif [ "$theirs" = beside ]; then
      continue
    elif [ "$mine" = beside ] || [ "$theirs" -ge "$mine" ]; then
      echo "$file: includes \"$included\", which is not below it"
      layers_ok=0
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
if [ $layers_ok -eq 1 ]; then echo "every include runs downwards"; else failed+=(layers); fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "lint: findings from ${failed[*]}"
  exit 1
fi
echo "lint: clean"
