#!/usr/bin/env bash
# The linters, each failing on any finding:
#   clang-format  the layout of src/, tests/, bench/ and fuzz/ (.clang-format)
#   clang-tidy    src/ and tests/, as the build compiles them (.clang-tidy)
#   cppcheck      src/, tests/, bench/ and fuzz/
# All three run even when one fails; the exit status is 1 if any failed.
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

echo "== cppcheck"
cppcheck --quiet --error-exitcode=1 --inline-suppr --enable=warning,performance,portability \
  --std=c++17 --language=c++ --library=googletest -j "$jobs" -I src \
  --suppress=missingIncludeSystem \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' \
  "${dirs[@]}" || failed+=(cppcheck)

if [ ${#failed[@]} -gt 0 ]; then
  echo "lint: findings from ${failed[*]}"
  exit 1
fi
echo "lint: clean"
