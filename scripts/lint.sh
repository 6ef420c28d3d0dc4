#!/usr/bin/env bash
# The linters, each failing on any finding:
#   clang-format  the layout of src/, tests/, bench/ and fuzz/ (.clang-format)
#   clang-tidy    src/ and tests/, as the build compiles them (.clang-tidy)
#   cppcheck      src/, tests/, bench/ and fuzz/
#   ShellCheck    the shell scripts: scripts/ and .ci/run
#   layers        the #include lines of src/ run downwards only
# and the names of checks that .clang-tidy and tests/.clang-tidy give.
# All of them run even when one fails; the exit status is 1 if any failed.
#
# A linter fails on its findings only at the versions that gate, those of
# Debian 12 and 13, which CI runs: at any other it runs all the same, and its
# findings are shown and do not fail, as each release finds things that the
# others do not, and a tree cannot be held to the findings of every release
# to come. The lint says which versions do not gate, at each linter and at
# the end.
#
# Usage: scripts/lint.sh [build folder]   (default: build; its compile_commands.json is used)
# Environment: JOBS (default 2); LINT_GATE=installed makes the installed
# versions gate whatever they are (scripts/lint_test.sh, on a release whose
# versions do not)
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
failed=() # the linters whose findings fail
shown=()  # those whose findings are shown, at a version that does not gate

# The versions that gate, as each linter's version is compared: clang's major
# number, cppcheck's and ShellCheck's first two.
declare -A gates=([clang-format]="14 19" [clang-tidy]="14 19" [cppcheck]="2.10 2.17" [shellcheck]="0.9 0.10")
declare -A version=() gating=()
for tool in clang-format clang-tidy cppcheck shellcheck; do
  case "$tool" in
    clang-*) full="$("$tool" --version | sed -n 's/.* version \([0-9][0-9.]*\).*/\1/p' | head -n 1)" key="${full%%.*}" ;;
    cppcheck) full="$(cppcheck --version | sed -n 's/^Cppcheck \([0-9][0-9.]*\).*/\1/p')" key="$(cut -d. -f1,2 <<<"$full")" ;;
    shellcheck) full="$(shellcheck --version | sed -n 's/^version: //p')" key="$(cut -d. -f1,2 <<<"$full")" ;;
  esac
  version[$tool]="$full"
  gating[$tool]=""
  if [ "${LINT_GATE:-}" = installed ] || [[ " ${gates[$tool]} " == *" $key "* ]]; then gating[$tool]=1; fi
done
# A linter's heading, with its version, and whether that version gates.
heading() {
  if [ -n "${gating[$1]}" ]; then
    echo "== $1 ${version[$1]}${2:+ ($2)}"
  else
    echo "== $1 ${version[$1]}${2:+ ($2)}, which does not gate (${gates[$1]// / and } do, Debian 12's and 13's): its findings are shown and do not fail"
  fi
}
# A linter's findings: they fail where its version gates.
found() {
  if [ -n "${gating[$1]}" ]; then failed+=("$1"); else shown+=("$1 ${version[$1]}"); fi
}

heading clang-format "${#sources[@]} files"
clang-format --dry-run -Werror "${sources[@]}" || found clang-format

# The checks that .clang-tidy and tests/.clang-tidy name must each be one that
# clang-tidy 14 or 19 has (scripts/lint_tidy_checks.txt, which the lint holds
# to the installed list under those two): clang-tidy passes over a name it
# lacks without a word, so a misspelled name would never run and nobody would
# know. A family (bugprone-*) fails too, as its checks grow with each release:
# a check is named only once it has been weighed. A name known to 14 or 19
# that the installed one lacks (one that came later, or that a release
# dropped) is said in a line, and does not run here. These are faults of the
# configuration, whatever the version: they fail everywhere.
heading clang-tidy
known_list=scripts/lint_tidy_checks.txt
named_checks() { # the entries of a .clang-tidy's Checks, one a line
  sed -n '/^Checks:/,/^[^ ]/{/^  /p;}' "$1" | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$'
}
families='^(bugprone|cert|clang-analyzer|cppcoreguidelines|google|misc|modernize|performance|portability|readability)-'
tidy_major="${version[clang-tidy]%%.*}"
declare -A installed=() known=()
mapfile -t installed_list < <(clang-tidy --checks='*' --list-checks | sed -n 's/^    //p' | sort)
for check in "${installed_list[@]}"; do installed[$check]=1; done
while read -r check versions; do known[$check]="$versions"; done < <(grep -v '^#' "$known_list")
lacking=()
unknown=()
named_families=()
while read -r entry; do
  check="${entry#-}"
  case "$check" in
    '*') ;;
    *'*'*) [ "$entry" = "$check" ] && named_families+=("$check") ;;
    *)
      if [ -n "${installed[$check]:-}" ]; then
        :
      elif [ -n "${known[$check]:-}" ]; then
        lacking+=("$check")
      else
        unknown+=("$check")
      fi
      ;;
  esac
done < <({ named_checks .clang-tidy && named_checks tests/.clang-tidy; } | sort -u)
if [ ${#lacking[@]} -gt 0 ]; then
  echo "clang-tidy $tidy_major lacks ${#lacking[@]} of the named checks, which do not run here: ${lacking[*]}"
fi
if [ ${#unknown[@]} -gt 0 ]; then
  echo "named checks that neither clang-tidy 14 nor 19 has (misspelled?): ${unknown[*]}"
  failed+=(named-checks)
fi
if [ ${#named_families[@]} -gt 0 ]; then
  echo "families named, which grow with each release (name their checks one by one): ${named_families[*]}"
  failed+=(named-checks)
fi
# Under a version the list holds, the list must be that version's.
if grep -qE "^[^#].* $tidy_major( |\$)" "$known_list"; then
  listed_differ="$(diff <(grep -v '^#' "$known_list" | grep -E " $tidy_major( |\$)" | cut -d' ' -f1) \
    <(printf '%s\n' "${installed_list[@]}" | grep -E "$families") | sed -n 's/^</  listed only:/p; s/^>/  installed only:/p')"
  if [ -n "$listed_differ" ]; then
    echo "$known_list does not hold clang-tidy $tidy_major's checks:"
    echo "$listed_differ"
    failed+=(named-checks)
  fi
fi

# The C++ sources of src/ and tests/ that the build compiles; their headers
# are checked through them (HeaderFilterRegex). The one C file, the library
# the fault tests preload, replaces C library functions under their own
# names, which these checks are right to dislike anywhere else.
#
# Some checks crash some versions of clang-tidy on some file of the tree (a
# fault of the tool, not of the code). A file whose clang-tidy crashes (ends
# by a signal) is checked again without them, and the lint says so in a
# line; should it crash even so, that is a finding. The crash is seen where
# it happens rather than assumed from a version, so that these checks still
# run on every other file, and under every version that has them mended,
# without the list of versions to be kept up with each release. The checks:
# clang-analyzer-unix.API  19 and 21 crash (a segmentation fault, a trap) at
#   the text class's getline(std::cin, line) in src/console.cpp, a getline of
#   the program's own that shares its name with POSIX's, which the check
#   models; five lines with a getline(std::istream&, T&) of their own crash
#   it too; 14 runs it
export TIDY_CRASHERS="-clang-analyzer-unix.API"
tidy_one() { # build file: clang-tidy on one file, its findings printed together, status 1 on any
  local out status
  out="$(clang-tidy -p "$1" --quiet "$2" 2>&1)"
  status=$?
  if [ $status -gt 128 ]; then
    echo "clang-tidy crashed (signal $((status - 128))) on ${2#"$PWD/"}; checked again without $(sed 's/^-//; s/,-/, /g' <<<"$TIDY_CRASHERS")"
    out="$(clang-tidy -p "$1" --quiet "--checks=$TIDY_CRASHERS" "$2" 2>&1)"
    status=$?
    [ $status -gt 128 ] && out="$out"$'\n'"clang-tidy crashed (signal $((status - 128))) on ${2#"$PWD/"} even so"
  fi
  [ $status -eq 0 ] || { printf '%s\n' "$out"; return 1; }
}
export -f tidy_one
if [ ! -f "$build/compile_commands.json" ]; then
  echo "no $build/compile_commands.json: configure the build first (make build)"
  failed+=(clang-tidy)
else
  mapfile -t compiled < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
    grep -E "^$root/(src|tests)/.*\.cpp$" | sort -u)
  # shellcheck disable=SC2016  # expanded by the inner bash, on purpose
  printf '%s\n' "${compiled[@]}" | xargs -P "$jobs" -I{} bash -c 'tidy_one "$1" "$2"' bash "$build" {} ||
    found clang-tidy
  echo "${#compiled[@]} files checked"
fi

# cppcheck is given the build's definitions, which are string literals
# (with a name only tested by #ifdef set to 1, `"LD_PRELOAD=" QUORVEL_FAULT_SHIM`
# is a syntax error, and 2.10 skips that configuration without a word);
# --force keeps every other configuration checked as well. From 2.11 on,
# cppcheck cuts its search of branches short unless asked for the exhaustive
# one (and says so, a line for each file): it is asked for it, as it costs
# under a second here.
#
# Left out:
# uninitMemberVarNoCtor  (2.22) a member of built-in type, or a reference,
#   beside one of a class type, in a struct with no constructor: the tests'
#   tables of cases are such structs, and each is filled in with braces,
#   where a member left out is zeroed; a member read before it is set is
#   what uninitvar and uninitStructMember find, under every version
heading cppcheck
depth=()
[[ "$(cppcheck --help)" == *--check-level* ]] && depth=(--check-level=exhaustive)
cppcheck --quiet --error-exitcode=1 --inline-suppr --enable=warning,performance,portability \
  --std=c++17 --language=c++ --library=googletest -j "$jobs" -I src "${depth[@]}" \
  --force -D'QUORVEL_BINARY="quorvel"' -D'QUORVEL_SOURCE_DIR="."' -D'QUORVEL_FAULT_SHIM="fault_shim.so"' \
  -D'QUORVEL_SESSION_CHILD="session_child"' \
  --suppress=missingIncludeSystem --suppress=uninitMemberVarNoCtor \
  --template='{file}:{line}:{column}: {severity}: {message} [{id}]' \
  "${dirs[@]}" || found cppcheck

heading shellcheck
script_dirs=()
for d in scripts .ci; do
  [ -d "$d" ] && script_dirs+=("$d")
done
mapfile -t scripts < <(find "${script_dirs[@]}" -type f \( -name '*.sh' -o -name run \) | sort)
shellcheck -x "${scripts[@]}" || found shellcheck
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

joined() { # words...: "a, b, c"
  local out="$1"
  shift
  for word in "$@"; do out+=", $word"; done
  echo "$out"
}
not_gating=()
for tool in clang-format clang-tidy cppcheck shellcheck; do
  [ -n "${gating[$tool]}" ] || not_gating+=("$tool ${version[$tool]}")
done
if [ ${#failed[@]} -gt 0 ]; then
  [ ${#shown[@]} -eq 0 ] || echo "lint: findings shown, not failing, from versions that do not gate: $(joined "${shown[@]}")"
  echo "lint: findings from ${failed[*]}"
  exit 1
elif [ ${#shown[@]} -gt 0 ]; then
  echo "lint: no findings where it gates; findings shown, not failing, from versions that do not gate: $(joined "${shown[@]}")"
elif [ ${#not_gating[@]} -gt 0 ]; then
  echo "lint: clean (not gating here: $(joined "${not_gating[@]}"))"
else
  echo "lint: clean"
fi
