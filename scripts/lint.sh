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

# The checks that .clang-tidy and tests/.clang-tidy name and that some
# supported clang-tidy (14, Debian 12's, to 19, Debian 13's) lacks: those that
# came after 14, and two that 19 no longer has (cert-dcl21-cpp was dropped,
# and the analyzer's StdCLibraryFunctions moved from apiModeling to unix).
# clang-tidy passes over a name it lacks without a word, so the lint says
# which named checks do not run here, and fails on a name that no supported
# clang-tidy has (a misspelling) and on a family (bugprone-*), whose checks
# grow with each release: a check is named only once it has been weighed.
not_in_every_version=(
  bugprone-assignment-in-if-condition bugprone-casting-through-void bugprone-chained-comparison
  bugprone-compare-pointer-to-member-virtual-function bugprone-crtp-constructor-accessibility
  bugprone-empty-catch bugprone-inc-dec-in-conditions bugprone-incorrect-enable-if
  bugprone-multi-level-implicit-pointer-conversion bugprone-multiple-new-in-one-expression
  bugprone-non-zero-enum-to-bool-conversion bugprone-optional-value-conversion
  bugprone-pointer-arithmetic-on-polymorphic-object bugprone-return-const-ref-from-parameter
  bugprone-shared-ptr-array-mismatch bugprone-standalone-empty bugprone-suspicious-realloc-usage
  bugprone-suspicious-stringview-data-usage bugprone-switch-missing-default-case
  bugprone-unchecked-optional-access bugprone-unique-ptr-array-mismatch bugprone-unsafe-functions
  bugprone-unused-local-non-trivial-variable
  cert-ctr56-cpp cert-dcl21-cpp cert-int09-c cert-msc24-c cert-msc33-c cert-msc54-cpp
  clang-analyzer-apiModeling.Errno clang-analyzer-apiModeling.StdCLibraryFunctions
  clang-analyzer-apiModeling.TrustReturnsNonnull clang-analyzer-core.BitwiseShift
  clang-analyzer-core.uninitialized.NewArraySize clang-analyzer-cplusplus.ArrayDelete
  clang-analyzer-optin.core.EnumCastOutOfRange clang-analyzer-optin.taint.TaintedAlloc
  clang-analyzer-security.PutenvStackArray clang-analyzer-security.SetgidSetuidOrder
  clang-analyzer-security.cert.env.InvalidPtr clang-analyzer-unix.BlockInCriticalSection
  clang-analyzer-unix.Errno clang-analyzer-unix.StdCLibraryFunctions clang-analyzer-unix.Stream
  cppcoreguidelines-avoid-capturing-lambda-coroutines cppcoreguidelines-avoid-reference-coroutine-parameters
  cppcoreguidelines-macro-to-enum cppcoreguidelines-misleading-capture-default-by-value
  cppcoreguidelines-missing-std-forward cppcoreguidelines-no-suspend-with-lock
  cppcoreguidelines-noexcept-destructor cppcoreguidelines-noexcept-move-operations
  cppcoreguidelines-noexcept-swap cppcoreguidelines-rvalue-reference-param-not-moved
  cppcoreguidelines-use-default-member-init
  misc-confusable-identifiers misc-coroutine-hostile-raii misc-header-include-cycle misc-include-cleaner
  misc-use-internal-linkage
  modernize-macro-to-enum modernize-min-max-use-initializer-list modernize-type-traits
  modernize-use-constraints modernize-use-designated-initializers modernize-use-ranges
  modernize-use-starts-ends-with modernize-use-std-format modernize-use-std-numbers
  modernize-use-std-print
  performance-noexcept-destructor performance-noexcept-swap
  portability-std-allocator-const
  readability-avoid-return-with-void-value readability-avoid-unconditional-preprocessor-if
  readability-enum-initial-value readability-redundant-casting readability-redundant-inline-specifier
  readability-reference-to-constructed-temporary readability-use-std-min-max
)
named_checks() { # the entries of a .clang-tidy's Checks, one a line
  sed -n '/^Checks:/,/^[^ ]/{/^  /p;}' "$1" | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$'
}

# The C++ sources of src/ and tests/ that the build compiles; their headers
# are checked through them (HeaderFilterRegex). The one C file, the library
# the fault tests preload, replaces C library functions under their own
# names, which these checks are right to dislike anywhere else.
echo "== clang-tidy"
tidy_version="$(clang-tidy --version | sed -n 's/.*LLVM version \([0-9][0-9]*\).*/\1/p')"
declare -A installed=() versioned=()
while read -r check; do installed[$check]=1; done < <(clang-tidy --checks='*' --list-checks | sed -n 's/^    //p')
for check in "${not_in_every_version[@]}"; do versioned[$check]=1; done
lacking=()
unknown=()
families=()
while read -r entry; do
  check="${entry#-}"
  case "$check" in
    '*') ;;
    *'*'*) [ "$entry" = "$check" ] && families+=("$check") ;;
    *)
      if [ -n "${installed[$check]:-}" ]; then
        :
      elif [ -n "${versioned[$check]:-}" ]; then
        lacking+=("$check")
      else
        unknown+=("$check")
      fi
      ;;
  esac
done < <({ named_checks .clang-tidy && named_checks tests/.clang-tidy; } | sort -u)
if [ ${#lacking[@]} -gt 0 ]; then
  echo "clang-tidy $tidy_version lacks ${#lacking[@]} of the named checks, which do not run here: ${lacking[*]}"
fi
if [ ${#unknown[@]} -gt 0 ]; then
  echo "named checks that no supported clang-tidy has (misspelled?): ${unknown[*]}"
  failed+=(clang-tidy)
fi
if [ ${#families[@]} -gt 0 ]; then
  echo "families named, which grow with each release (name their checks one by one): ${families[*]}"
  failed+=(clang-tidy)
fi
# clang-tidy 19's clang-analyzer-unix.API crashes at the text class's
# getline(std::cin, line), a getline of two arguments that it checks as
# POSIX's of three: under 19 it does not run.
skip=""
if [ "$tidy_version" = 19 ]; then
  skip="-clang-analyzer-unix.API"
  echo "clang-tidy 19 does not run clang-analyzer-unix.API, which crashes at the text class's getline()"
fi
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
    out="$(clang-tidy -p "$1" --quiet ${3:+"--checks=$3"} "$2" 2>&1)" || { printf "%s\n" "$out"; exit 1; }' \
    sh "$build" {} "$skip" || failed+=(clang-tidy)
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
[[ "$(cppcheck --help)" == *--check-level* ]] && depth=(--check-level=exhaustive)
cppcheck --quiet --error-exitcode=1 --inline-suppr --enable=warning,performance,portability \
  --std=c++17 --language=c++ --library=googletest -j "$jobs" -I src "${depth[@]}" \
  --force -D'QUORVEL_BINARY="quorvel"' -D'QUORVEL_SOURCE_DIR="."' -D'QUORVEL_FAULT_SHIM="fault_shim.so"' \
  -D'QUORVEL_SESSION_CHILD="session_child"' \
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
