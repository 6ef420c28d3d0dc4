#!/usr/bin/env bash
# The lint's own test: scripts/lint.sh run on a tiny tree (a few lines of
# src/, its own compile_commands.json, the real .clang-format, .clang-tidy,
# tests/.clang-tidy and scripts/lint_tidy_checks.txt), once clean, where it
# must pass, and once for each fault it exists to find, each alone in a copy
# of that tree, where it must fail and name the fault: a layout, a clang-tidy
# finding, a cppcheck finding, a ShellCheck finding, an include of a higher
# layer and one of the same layer, a misspelled check name (in .clang-tidy
# and among those tests/.clang-tidy takes away), a family named whole, a
# list of checks that is not the installed clang-tidy's (under 14 and 19),
# and a clang-tidy that crashes on a file, once only with the checks known
# to crash it (which the lint must then pass over, saying so) and once
# whatever it is told.
#
# A linter whose version does not gate (scripts/lint.sh) must pass such a
# fault, show it and say that its version does not gate; the same fault is
# then run with LINT_GATE=installed, where it must fail. Each linter's fault
# is run so under a wrapper giving a version that does not gate, and so is
# every fault of a linter whose installed version does not. On Debian 12 and
# 13 every linter must gate. The README's Lint paragraph must name the
# versions that gate.
#
# Usage: scripts/lint_test.sh   Environment: JOBS (default 2)
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-2}"
work="$(mktemp -d)"
trap '[ -n "${LINT_TEST_KEEP:-}" ] || rm -rf "$work"' EXIT
export work

# The tiny tree: three layers (text 1, console 2, save and ordering 4), each
# source using what it includes.
tree() { # folder: the clean tree
  local t="$1"
  mkdir -p "$t/src" "$t/tests" "$t/scripts"
  cp "$here/scripts/lint.sh" "$here/scripts/lint_tidy_checks.txt" "$t/scripts/"
  cp "$here/.clang-format" "$here/.clang-tidy" "$t/"
  cp "$here/tests/.clang-tidy" "$t/tests/"
  header "$t/src/text.h" TEXT 'int textLength(const char* s);'
  header "$t/src/console.h" CONSOLE 'int consoleWidth(const char* s);'
  header "$t/src/ordering.h" ORDERING 'int orderOf(int rank);'
  header "$t/src/save.h" SAVE 'int saveWidth(const char* s);'
  cat >"$t/src/text.cpp" <<'EOF'
#include "text.h"

int textLength(const char* s) {
  int n = 0;
  while (s[n] != '\0') ++n;
  return n;
}
EOF
  cat >"$t/src/console.cpp" <<'EOF'
#include "console.h"

#include "text.h"

int consoleWidth(const char* s) { return textLength(s) + 1; }
EOF
  cat >"$t/src/save.cpp" <<'EOF'
#include "save.h"

#include "console.h"

int saveWidth(const char* s) { return consoleWidth(s); }
EOF
  {
    echo '['
    for f in text console save; do
      printf '{\n  "directory": "%s",\n  "command": "c++ -std=c++17 -I%s/src -c %s/src/%s.cpp",\n' "$t" "$t" "$t" "$f"
      printf '  "file": "%s/src/%s.cpp"\n}' "$t" "$f"
      if [ $f = save ]; then echo; else echo ,; fi
    done
    echo ']'
  } >"$t/compile_commands.json"
}
header() { # file guard declaration
  printf '#ifndef QUORVEL_%s_H_\n#define QUORVEL_%s_H_\n\n%s\n\n#endif  // QUORVEL_%s_H_\n' "$2" "$2" "$3" "$2" >"$1"
}

# Each fault, done to a copy of the clean tree.
fault() { # case folder
  local t="$2"
  case "${1%_other_version}" in
    clean | crash_retried | crash_persists) ;;
    layout) sed -i 's/^int textLength(const char\* s) {$/int textLength(const char* s)  {/' "$t/src/text.cpp" ;;
    tidy) sed -i 's/^  int n = 0;$/  if (s == 0) return 0;\n&/' "$t/src/text.cpp" ;;
    cppcheck) sed -i "s/^  int n = 0;\$/  if (s[0] == 'a') return 1;\n  if (s[0] == 'a') return 2;\n&/" "$t/src/text.cpp" ;;
    shellcheck)
      # shellcheck disable=SC2016  # the script's $1, unquoted: the fault
      printf '#!/bin/sh\necho $1\n' >"$t/scripts/hello.sh"
      ;;
    layer_higher)
      sed -i 's/^#include "text.h"$/&\n\n#include "console.h"/; s/^  return n;$/  return n + consoleWidth("");/' "$t/src/text.cpp"
      ;;
    layer_same) sed -i 's/^#include "console.h"$/&\n#include "ordering.h"/; s/consoleWidth(s)/& + orderOf(1)/' "$t/src/save.cpp" ;;
    misspelled) sed -i 's/^  bugprone-use-after-move,$/  bugprone-use-after-moove,/' "$t/.clang-tidy" ;;
    misspelled_tests) sed -i 's/^  -performance-inefficient-string-concatenation,$/  -performance-inefficient-string-concatenatoin,/' "$t/tests/.clang-tidy" ;;
    family) sed -i 's/^  -\*,$/&\n  bugprone-*,/' "$t/.clang-tidy" ;;
    list_differs) sed -i '/^bugprone-easily-swappable-parameters /d' "$t/scripts/lint_tidy_checks.txt" ;;
  esac
}

# A clang-tidy that crashes on src/console.cpp, as 19 and 21 do on the real
# one: unless the checks known to crash are taken away, or whatever it is told.
fake_tidy() { # folder when(retried|persists)
  local real
  real="$(command -v clang-tidy)"
  mkdir -p "$1"
  cat >"$1/clang-tidy" <<EOF
#!/bin/sh
case "\$*" in
  *--checks=*-clang-analyzer-unix.API*) [ $2 = persists ] || exec "$real" "\$@" ;;
esac
case "\$*" in
  *src/console.cpp*) ulimit -c 0; kill -SEGV \$\$ ;;
esac
exec "$real" "\$@"
EOF
  chmod +x "$1/clang-tidy"
}

# A linter that says it is of a version that does not gate (99, or 2.99 and
# 0.99), and is otherwise the installed one.
fake_version() { # folder tool
  local real line
  real="$(command -v "$2")"
  case "$2" in
    clang-format) line="Debian clang-format version 99.1.0" ;;
    clang-tidy) line="Debian LLVM version 99.1.0" ;;
    cppcheck) line="Cppcheck 2.99" ;;
    shellcheck) line="ShellCheck - shell script analysis tool"$'\n'"version: 0.99.0" ;;
  esac
  mkdir -p "$1"
  printf '#!/bin/sh\n[ "$*" = --version ] && { echo "%s"; exit 0; }\nexec "%s" "$@"\n' "$line" "$real" >"$1/$2"
  chmod +x "$1/$2"
}

run_case() { # case gate(natural|installed): the lint's output and status in $work/case.gate.{out,status}
  local t="$work/$1.$2" status=0 path="$PATH"
  tree "$t"
  fault "$1" "$t"
  case "$1" in
    crash_*)
      fake_tidy "$t.bin" "${1#crash_}"
      path="$t.bin:$PATH"
      ;;
    *_other_version)
      case "$1" in layout_*) tool=clang-format ;; tidy_*) tool=clang-tidy ;; *) tool="${1%_other_version}" ;; esac
      fake_version "$t.bin" "$tool"
      path="$t.bin:$PATH"
      ;;
  esac
  if [ "$2" = installed ]; then
    PATH="$path" LINT_GATE=installed JOBS=1 "$t/scripts/lint.sh" "$t" >"$t.out" 2>&1 || status=$?
  else
    PATH="$path" JOBS=1 "$t/scripts/lint.sh" "$t" >"$t.out" 2>&1 || status=$?
  fi
  echo "$status" >"$t.status"
}
export -f tree header fault fake_tidy fake_version run_case
export here

# The faults, the linter that must find each, and what its output must hold
# (extended regular expressions, each matching a line).
declare -A linter=() patterns=()
expect() { # case linter pattern...
  local name="$1" tool="$2"
  shift 2
  linter[$name]="$tool"
  patterns[$name]="$(printf '%s\n' "$@")"
}
expect layout clang-format '^src/text\.cpp:3:[0-9]+: error: code should be clang-formatted'
expect tidy clang-tidy '/src/text\.cpp:4:[0-9]+: (error|warning): .*\[modernize-use-nullptr'
expect cppcheck cppcheck '^src/text\.cpp:5:[0-9]+: warning: .*\[identicalConditionAfterEarlyExit\]$'
expect shellcheck shellcheck '^In scripts/hello\.sh line 2:$' 'SC2086'
expect layer_higher layers '^src/text\.cpp: includes "console\.h", which is not below it$'
expect layer_same layers '^src/save\.cpp: includes "ordering\.h", which is not below it$'
expect misspelled named-checks '^named checks that neither clang-tidy 14 nor 19 has \(misspelled\?\): bugprone-use-after-moove$'
expect misspelled_tests named-checks \
  '^named checks that neither clang-tidy 14 nor 19 has \(misspelled\?\): performance-inefficient-string-concatenatoin$'
expect family named-checks '^families named, .*: bugprone-\*$'
# The same, under a version that does not gate.
expect layout_other_version clang-format "${patterns[layout]}" \
  '^== clang-format 99\.1\.0 \([0-9]+ files\), which does not gate \(14 and 19 do'
expect tidy_other_version clang-tidy "${patterns[tidy]}" '^== clang-tidy 99\.1\.0, which does not gate \(14 and 19 do'
expect cppcheck_other_version cppcheck "${patterns[cppcheck]}" '^== cppcheck 2\.99, which does not gate \(2\.10 and 2\.17 do'
expect shellcheck_other_version shellcheck "${patterns[shellcheck]}" \
  '^== shellcheck 0\.99\.0, which does not gate \(0\.9 and 0\.10 do'
expect crash_persists clang-tidy '^clang-tidy crashed \(signal 11\) on src/console\.cpp even so$'
expect crash_retried '' \
  '^clang-tidy crashed \(signal 11\) on src/console\.cpp; checked again without clang-analyzer-unix\.API$'
tidy_major="$(clang-tidy --version | sed -n 's/.* version \([0-9][0-9]*\).*/\1/p' | head -n 1)"
if grep -qE "^[^#].* $tidy_major( |\$)" "$here/scripts/lint_tidy_checks.txt"; then
  expect list_differs named-checks "^scripts/lint_tidy_checks\.txt does not hold clang-tidy $tidy_major's checks:\$" \
    '^  installed only: bugprone-easily-swappable-parameters$'
else
  echo "clang-tidy $tidy_major has no column in scripts/lint_tidy_checks.txt: the list's check against it is not tried"
fi

fails=0
fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}
show() { # case gate: the lint's output, indented
  sed 's/^/    | /' "$work/$1.$2.out"
}
last_line() { tail -n 1 "$work/$1.$2.out"; }
status() { cat "$work/$1.$2.status"; }
holds() { # case gate: each of the case's patterns matches a line of the output
  local pattern ok=0
  while IFS= read -r pattern; do
    # made to gate, a version says nothing of not gating
    [ "$2" = installed ] && [[ "$pattern" == *"which does not gate"* ]] && continue
    grep -qE -- "$pattern" "$work/$1.$2.out" || {
      fail "$1: the lint's output has no line matching: $pattern"
      ok=1
    }
  done <<<"${patterns[$1]}"
  return $ok
}

# The clean tree first: which linters gate here comes from its headings.
run_case clean natural
echo "== clean tree"
if [ "$(status clean natural)" != 0 ] || [[ "$(last_line clean natural)" != "lint: clean"* ]]; then
  fail "clean: the lint does not pass the clean tree"
  show clean natural
fi
declare -A gates_here=()
must_gate=""
# shellcheck disable=SC1091  # the system's, read for its release
if [ -r /etc/os-release ] && (. /etc/os-release && [ "${ID:-}" = debian ] && [[ "${VERSION_ID:-}" =~ ^1[23]$ ]]); then
  must_gate=1
fi
for tool in clang-format clang-tidy cppcheck shellcheck; do
  heading="$(grep -E "^== $tool " "$work/clean.natural.out" || true)"
  if [ -z "$heading" ]; then
    fail "clean: no heading of $tool"
  elif [[ "$heading" == *"which does not gate"* ]]; then
    [ -z "$must_gate" ] || fail "clean: on Debian 12 and 13 every linter gates, and the lint says: $heading"
    echo "$tool does not gate here: its faults must pass, shown, and fail with LINT_GATE=installed"
  else
    gates_here[$tool]=1
  fi
done
# A named check that a version of 14 or 19 has and the installed one lacks
# (one that came later, or that a release dropped) is said, not misspelled.
lacked=""
installed="$(clang-tidy --checks='*' --list-checks)"
while read -r check _; do
  if grep -qxF -e "  $check," -e "  $check" "$here/.clang-tidy" && ! grep -qxF "    $check" <<<"$installed"; then
    lacked="$check"
    break
  fi
done < <(grep -v '^#' "$here/scripts/lint_tidy_checks.txt")
if [ -n "$lacked" ]; then
  grep -qE "^clang-tidy $tidy_major lacks [0-9]+ of the named checks, which do not run here: (.* )?$lacked( |\$)" \
    "$work/clean.natural.out" || fail "clean: the lint does not say that clang-tidy $tidy_major lacks $lacked"
fi
if grep -q 'misspelled' "$work/clean.natural.out"; then fail "clean: a check is called misspelled"; fi

# The README names the versions that gate.
readme="$(sed -n '/^Lint: /,/^$/p' "$here/README.md" | tr '\n' ' ' | tr -s ' ')"
while read -r versions; do
  [[ "$readme" == *"${versions/ / and }"* ]] || fail "README.md's Lint paragraph does not name the versions that gate: ${versions/ / and }"
done < <(sed -n 's/^declare -A gates=(\(.*\))$/\1/p' "$here/scripts/lint.sh" | grep -oE '"[^"]*"' | tr -d '"' | sort -u)

# Then every fault, each in its copy, at once (JOBS at a time); a linter
# that does not gate here runs its faults a second time, made to gate.
runs=()
mapfile -t names < <(printf '%s\n' "${!linter[@]}" | sort)
for name in "${names[@]}"; do
  runs+=("$name natural")
  tool="${linter[$name]}"
  case "$tool" in clang-* | cppcheck | shellcheck)
    [ -n "${gates_here[$tool]:-}" ] && [[ "$name" != *_other_version ]] || runs+=("$name installed")
    ;;
  esac
done
# shellcheck disable=SC2016  # expanded by the inner bash, on purpose
printf '%s\n' "${runs[@]}" | xargs -P "$jobs" -L 1 bash -c 'run_case "$1" "$2"' bash

for run in "${runs[@]}"; do
  read -r name gate <<<"$run"
  tool="${linter[$name]}"
  echo "== $name ($gate)"
  bad=0
  st="$(status "$name" "$gate")"
  last="$(last_line "$name" "$gate")"
  shown_line="lint: no findings where it gates; findings shown, not failing, from versions that do not gate: $tool "
  if [ -z "$tool" ]; then
    if [ "$st" != 0 ] || [[ "$last" != "lint: clean"* ]]; then
      fail "$name: the lint does not pass it"
      bad=1
    fi
  elif [ "$gate" = installed ] || [ "$tool" = layers ] || [ "$tool" = named-checks ] ||
    { [ -n "${gates_here[$tool]:-}" ] && [[ "$name" != *_other_version ]]; }; then
    if [ "$st" != 1 ] || [ "$last" != "lint: findings from $tool" ]; then
      fail "$name: the lint does not fail on $tool alone"
      bad=1
    fi
  elif [ "$st" != 0 ] || [[ "$last" != "$shown_line"* ]]; then
    fail "$name: the lint does not pass it as $tool's, shown and not failing"
    bad=1
  fi
  holds "$name" "$gate" || bad=1
  [ $bad -eq 0 ] || show "$name" "$gate"
done

if [ $fails -gt 0 ]; then
  echo "lint_test: $fails failed"
  exit 1
fi
echo "lint_test: every fault found, the clean tree passed (${#runs[@]} runs)"
