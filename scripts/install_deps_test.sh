#!/usr/bin/env bash
# scripts/install-deps.sh installs what the release has and names what it
# lacks: given packages of which some have no installation candidate, and one
# that apt cannot install (it depends on a package the release lacks), it
# installs the rest, writes for those it could not one line each of its own,
# naming them, and exits with 77; under CI=true, with 1; with all installed,
# it does nothing and exits with 0.
#
# The script runs as it is, with the real apt-get and dpkg, in a throwaway
# copy of this system (scripts/throwaway_root.sh), whose apt knows only a
# repository made here of packages made here, so that nothing is fetched and
# nothing is installed on the system itself; that a package of it is not
# installed here before and after is checked. apt refuses a whole install for
# one name it cannot install, so a script that asked it for all at once fails
# this test.
#
# Needs root and mounts; where the throwaway copy cannot be made the test
# says so in one line and skips, but under CI=true it fails.
#
# Environment: CI
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "install-deps test: $*"
  exit 1
}
# shellcheck source=scripts/throwaway_probe.sh
. scripts/throwaway_probe.sh

# In the repository: one that installs, and one that depends on one that is
# in no repository, which apt knows only as a name it refers to.
here=quorvel-deps-test-here
broken=quorvel-deps-test-broken
gone=quorvel-deps-test-gone
# Known to nothing.
unknown=quorvel-deps-test-no-such-package

state() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true; }

# Runs scripts/install-deps.sh with the arguments that follow, and CI set to
# `ci` (unset: empty, whatever this test's CI); sets status, and said to the
# lines of its own it wrote (beginning "quorvel: ").
install_deps() {
  status=0
  CI="${ci:-}" scripts/install-deps.sh "$@" >"$scratch/out" 2>&1 || status=$?
  said="$(grep '^quorvel: ' "$scratch/out" || true)"
}
# Fails with `what` unless the status is `want` and the lines of its own are
# one a pattern that follows (extended regular expressions), in that order.
expect() {
  local what="$1" want="$2" lines=() k good=1
  shift 2
  [ -z "$said" ] || mapfile -t lines <<<"$said"
  [ "$status" -eq "$want" ] && [ "${#lines[@]}" -eq "$#" ] || good=0
  for ((k = 0; good && k < $#; k++)); do
    [[ "${lines[k]}" =~ ^${*:k+1:1}$ ]] || good=0
  done
  if [ "$good" -eq 0 ]; then
    cat "$scratch/out"
    fail "$what: status $status (wanted $want), and its lines above (wanted, one a pattern: $(printf '\n  %s' "$@"))"
  fi
  echo "$what: status $status, and its lines"
}

if [ "${1:-}" = --in-copy ]; then
  in_throwaway_root || fail "--in-copy runs only in a throwaway root"
  scratch="$2"
  rm -f /etc/apt/sources.list /etc/apt/sources.list.d/*
  echo "deb [trusted=yes] file:$scratch/repository ./" >/etc/apt/sources.list.d/quorvel-deps-test.list
  apt-get update -qq >/dev/null 2>&1 || fail "apt-get update of the repository failed"

  name='[^ ]+ [^ ]+'  # the release, as /etc/os-release names it
  no_package="$name has no package $gone, $unknown \(apt has no installation candidate\)"
  install_deps "$here" "$gone" "$unknown" "$broken"
  expect "one that installs, two without a candidate and one that cannot be installed" 77 \
    "quorvel: $no_package: what needs it cannot run" \
    "quorvel: apt-get could not install $broken \(its lines above say why\): what needs it cannot run"
  [ "$(state "$here")" = "install ok installed" ] || fail "$here was not installed: '$(state "$here")'"
  [ -f "/usr/share/$here/installed" ] || fail "$here is installed without its file"
  [ -z "$(state "$broken")" ] || fail "$broken is '$(state "$broken")'"

  ci=true install_deps "$here" "$gone" "$unknown"
  expect "the same under CI=true" 1 "quorvel: $no_package: CI=true, so this fails"

  install_deps "$here"
  expect "one that is installed" 0
  [ ! -s "$scratch/out" ] || { cat "$scratch/out"; fail "with $here installed, it wrote the above"; }
  exit 0
fi

echo "== scripts/install-deps.sh, given packages some of which the release lacks (in a throwaway copy of this system)"
if ! throwaway_probe scripts/throwaway_root.sh --probe; then
  why="no throwaway copy of this system can be made here ($throwaway_why)"
  [ "${CI:-}" != true ] || fail "not run, as $why (CI=true)"
  echo "skipped, as $why"
  exit 0
fi
scratch="$(mktemp -d "${TMPDIR:-/tmp}/quorvel-deps-test-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# (apt reads the repository as its user _apt.)
chmod 755 "$scratch"
repository="$scratch/repository"
mkdir "$repository"
# A package of one file, with the control fields that follow.
make_package() {
  local package="$1" tree="$scratch/$1"
  shift
  mkdir -p "$tree/DEBIAN" "$tree/usr/share/$package"
  echo "a file of $package, a package made by $0" >"$tree/usr/share/$package/installed"
  {
    printf 'Package: %s\nVersion: 1.0\nArchitecture: all\n' "$package"
    printf 'Maintainer: The quorvel developers <quorvel@example.org>\n'
    [ $# -eq 0 ] || printf '%s\n' "$@"
    printf 'Description: a package made by the test of scripts/install-deps.sh\n'
  } >"$tree/DEBIAN/control"
  dpkg-deb --root-owner-group --build "$tree" "$repository/$package.deb" >/dev/null
  {
    dpkg-deb -f "$repository/$package.deb"
    printf 'Filename: ./%s.deb\nSize: %s\nSHA256: %s\n\n' "$package" "$(wc -c <"$repository/$package.deb")" \
      "$(sha256sum "$repository/$package.deb" | cut -d ' ' -f 1)"
  } >>"$repository/Packages"
}
make_package "$here"
make_package "$broken" "Depends: $gone"
before="$(state "$here")"
scripts/throwaway_root.sh --ro-bind "$PWD" --bind "$scratch" scripts/install_deps_test.sh --in-copy "$scratch" ||
  fail "failed (above)"
[ "$(state "$here")" = "$before" ] || fail "$here was '$before' here before the test, and is '$(state "$here")' after it"
echo "install-deps test: passed; $here here is as it was: ${before:-not installed}"
