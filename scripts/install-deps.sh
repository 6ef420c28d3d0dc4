#!/usr/bin/env bash
# Makes sure the machine has what building or testing quorvel needs.
#
#   scripts/install-deps.sh run            building and running the program
#   scripts/install-deps.sh test           every test of `make test` as well
#   scripts/install-deps.sh PACKAGE...     these Debian packages too
#
# On Debian and its kin (apt-get and dpkg), whatever is missing is installed
# from the release's packages (as root, or through sudo): every package that
# the release has. A release may lack one (Debian testing had no wine for a
# while): for each package it lacks, or that apt cannot install, one line
# says so and what goes without it, beginning "quorvel: ", and the rest is
# installed all the same. The exit status is then 77, so that a script that
# can do without the package skips what needs it (scripts/windows_test.sh,
# scripts/package.sh), and any other fails; under CI=true, where everything
# the tests need must be there, it is 1. Elsewhere nothing is installed: the
# script checks for the commands that are needed and, when one is missing,
# says in one line what to install. Plain CMake needs none of this:
# `cmake -S . -B build && cmake --build build` builds the program with a
# C++17 compiler alone, and leaves out what it cannot find.
#
# Exit status: 0, everything asked for is installed; 77, the release lacks
# some of it (each named), the rest is installed; 1, anything else.
set -euo pipefail

have() { command -v "$1" >/dev/null 2>&1; }

profile=run
packages=()
for arg in "$@"; do
  case "$arg" in
    run | test) profile="$arg" ;;
    *) packages+=("$arg") ;;
  esac
done

# Debian's packages, and the commands that stand for them elsewhere.
run_packages=(cmake g++ make pkg-config libedit-dev)
test_packages=(libgtest-dev valgrind tmux clang libclang-rt-dev clang-format clang-tidy cppcheck
  libc++-dev libc++abi-dev g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev lintian groff mandoc zip unzip
  acl attr libcap2-bin shellcheck e2fsprogs fusefat dosfstools exfat-fuse exfatprogs ntfs-3g locales-all
  libc-l10n unicode-data libfribidi-bin python3)
run_commands=(cmake make)
test_commands=(valgrind tmux clang++ clang-format clang-tidy cppcheck x86_64-w64-mingw32-g++-posix wine
  groff zip unzip shellcheck fribidi python3)

# What goes without a package, as the line that names it says: the tests
# that can do without it skip what needs it; for any other, what needs it
# fails.
without() {
  case "$1" in
    wine | wine64)
      echo "make test-windows builds quorvel.exe and its unit tests but runs none of them, and" \
        "make package-check skips the zip's first run"
      ;;
    *) echo "what needs it cannot run" ;;
  esac
}

if ! have apt-get || ! have dpkg-query; then
  commands=("${run_commands[@]}")
  [ "$profile" = test ] && commands+=("${test_commands[@]}")
  missing=()
  for c in "${commands[@]}"; do have "$c" || missing+=("$c"); done
  have c++ || have g++ || have clang++ || missing+=("a C++17 compiler")
  # (Debian package names given for a single check are not looked for here.)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "quorvel: please install with your system's package manager: ${missing[*]}" >&2
    exit 1
  fi
  exit 0
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }

wanted=("${run_packages[@]}")
[ "$profile" = test ] && wanted+=("${test_packages[@]}")
wanted+=("${packages[@]}")
need=()
for pkg in "${wanted[@]}"; do
  installed "$pkg" || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  have sudo || { echo "quorvel: please install (as root): apt-get install ${need[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq

# What the release has: the packages apt has a candidate for. One apt-get
# call installs them; it refuses them all for one it cannot install (a
# dependency the release lacks), so then each is installed alone, and what
# apt says of one that fails is shown.
release="the release"
# shellcheck disable=SC1091  # the system's, read for its name alone
[ ! -r /etc/os-release ] || release="$(. /etc/os-release && echo "${NAME%% *} ${VERSION_CODENAME:-$VERSION_ID}")"
available=()
lacking=()
for pkg in "${need[@]}"; do
  candidate="$(LC_ALL=C apt-cache policy "$pkg" 2>/dev/null | sed -n 's/^ *Candidate: //p')"
  if [ -n "$candidate" ] && [ "$candidate" != "(none)" ]; then available+=("$pkg"); else lacking+=("$pkg"); fi
done
failed=()
if [ ${#available[@]} -gt 0 ]; then
  echo "Installing: ${available[*]}"
  apt_install() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "$@"; }
  if ! apt_install -qq "${available[@]}" >/dev/null; then
    for pkg in "${available[@]}"; do
      installed "$pkg" || log="$(apt_install -q "$pkg" 2>&1)" || { echo "$log" >&2 && failed+=("$pkg"); }
    done
  fi
fi
[ ${#lacking[@]} -gt 0 ] || [ ${#failed[@]} -gt 0 ] || exit 0

# One line for the packages that go alike: what is missing, and what goes
# without it (under CI=true, that it fails).
say() {
  local before="$1" after="$2" pkg consequence shown
  shift 2
  declare -A names=()
  local order=()
  for pkg in "$@"; do
    consequence="$(without "$pkg")"
    [ -n "${names[$consequence]+set}" ] || order+=("$consequence")
    names[$consequence]+="${names[$consequence]:+, }$pkg"
  done
  for consequence in "${order[@]}"; do
    shown="$consequence"
    [ "${CI:-}" != true ] || shown="CI=true, so this fails"
    echo "quorvel: $before ${names[$consequence]} $after: $shown" >&2
  done
}
[ ${#lacking[@]} -eq 0 ] || say "$release has no package" "(apt has no installation candidate)" "${lacking[@]}"
[ ${#failed[@]} -eq 0 ] || say "apt-get could not install" "(its lines above say why)" "${failed[@]}"
[ "${CI:-}" != true ] || exit 1
exit 77
