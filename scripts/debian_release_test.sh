#!/usr/bin/env bash
# The README's two commands on a fresh system of a Debian release, as a new
# user meets them: a root of the release made from Debian's packages
# (debootstrap, minbase, with git, make, sudo and adduser, and apt's sources
# as an installed system has them: the release, its updates and its security
# archive; where the mirror's snapshot of the release has outlived its
# Release files, apt told to read them all the same), and in it the
# repository cloned into a fresh home, `make run`
# (`show`, then `exit`, on standard input; its output must be the sample's
# table) and `make test`, which install through apt what they need.
#
#   scripts/debian_release_test.sh [--as user|root|both] RELEASE
#     RELEASE    a Debian release: its codename (forky, trixie, bookworm)
#                or its number (14, 13, 12), or a suite (testing, unstable)
#     --as user  (the default) a user made by adduser, with sudo for root
#                without a password: the two commands as they are, with
#                nothing set, as a new user types them
#     --as root  root, from /root (mode 0700), with CI=true and
#                QUORVEL_REQUIRE_MOUNTS=1, as .ci/run runs `make test`: what
#                is missing fails, and the cases that need root (mounts, the
#                user nobody, the installed package) run. On testing and
#                unstable, which may lack a package any day, CI is left
#                unset: what the release lacks is named and skipped
#                (scripts/install-deps.sh)
#     --as both  the one, then the other, each on a fresh root of its own
#
# Run as root on a Debian host (debootstrap is installed when missing). The
# commit tested is this clone's HEAD: its repository is bound read-only into
# the root and cloned from there (uncommitted changes are not tested). Each
# run gets a root of its own in a new folder build-debian-RELEASE-*/ of this
# clone; the runs of one invocation share the packages they download. The
# root's mounts (/proc, /dev, /sys, /run, the repository, the package cache,
# and from Debian 13 on a tmpfs on /tmp, as it mounts one) are made in a
# mount namespace of its own and a PID namespace, so that none of them, nor
# any process started in the root, outlives the script; the folder is
# removed at the end, on a failure or Ctrl-C too. `make test` runs with -k,
# so that one failure does not hide the others. The log of each run is kept
# in build-debian-logs/. Exits with 0 when every run passed, else 1.
#
# Environment: JOBS (default 2), DEBIAN_MIRROR (default: the Debian archive
# that apt's sources on this machine name).
set -euo pipefail

usage() {
  echo "usage: scripts/debian_release_test.sh [--as user|root|both] RELEASE" >&2
  exit 2
}
fail() {
  echo "debian release test: $*" >&2
  exit 1
}

# The user a run as a new user makes.
new_user=quorvel-user
# Where the repository is bound in the root.
repository=/srv/quorvel.git

# --- In the root: the two commands, in a fresh home ---------------------------
# Started as the user the run is for: the new user in a login shell (su), or
# root with the environment .ci/run gives it.
if [ "${1:-}" = --in-root ]; then
  commit="$2"
  cd ~
  echo "== $(id -un), in $HOME (mode $(stat -c %a "$HOME")), on Debian $(cat /etc/debian_version)," \
    "LANG=${LANG:-}, CI=${CI:-}, QUORVEL_REQUIRE_MOUNTS=${QUORVEL_REQUIRE_MOUNTS:-}"
  echo "== git clone"
  # The repository is root's: this user may clone it all the same (git
  # reads it through upload-pack, which checks who owns it).
  git clone --quiet --upload-pack="git -c safe.directory=$repository upload-pack" "file://$repository" quorvel
  cd quorvel
  git -c advice.detachedHead=false checkout --quiet --detach "$commit"
  git log -1 --format='%h %s'
  failed=()
  start=$SECONDS
  echo "== make run, typing show, then exit"
  printf 'show\nexit\n' | make run >~/make-run.log 2>&1 || failed+=("make run (exit status $?)")
  # (The program's last prompt ends no line.)
  cat ~/make-run.log
  echo
  { printf 'Loading...\nData Loaded.\nCommand>'; cat tests/golden/sample_table.txt; printf 'Command>'; } \
    >~/make-run.expected
  if ! sed -n '/^Loading\.\.\.$/,$p' ~/make-run.log | cmp -s - ~/make-run.expected; then
    echo "make run's output is not the sample's table: from its line Loading..., it differs from"
    cat ~/make-run.expected
    echo
    failed+=("make run's output")
  fi
  echo "time: make run $((SECONDS - start)) s"
  start=$SECONDS
  echo "== make test"
  status=0
  make -k test 2>&1 | tee ~/make-test.log || status=$?
  [ "$status" -eq 0 ] || failed+=("make test (exit status $status)")
  echo "time: make test $((SECONDS - start)) s"
  # What apt installed, from its own log: how long each install took, and
  # how many packages it brought (those asked for, as install-deps.sh said,
  # and what they pull in).
  [ -f /var/log/apt/history.log ] || echo "apt installed nothing"
  while IFS= read -r line; do
    case "$line" in
      Start-Date:*) began="$(date -d "${line#Start-Date: }" +%s)" ;;
      Install:*) brought="$(grep -o ' (' <<<"$line" | wc -l)" ;;
      End-Date:*)
        echo "time: apt-get install $(($(date -d "${line#End-Date: }" +%s) - began)) s," \
          "${brought:-0} packages with what they pull in"
        brought=
        ;;
    esac
  done < <(cat /var/log/apt/history.log 2>/dev/null)
  grep -h '^Installing: ' ~/make-run.log ~/make-test.log || true
  echo "== in the root, as $(id -un):"
  if [ ${#failed[@]} -eq 0 ]; then
    echo "passed"
    exit 0
  fi
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi

# --- In the namespaces: a fresh root, mounted, and the run in it --------------
if [ "${1:-}" = --in-namespace ]; then
  who="$2" release="$3" mirror="$4" security="$5" work="$6" commit="$7" gitdir="$8" self="$9"
  root="$work/root"
  start=$SECONDS
  echo "== debootstrap $release from $mirror"
  # A release newer than this debootstrap is made as it makes unstable.
  script=()
  [ -e "/usr/share/debootstrap/scripts/$release" ] || script=(/usr/share/debootstrap/scripts/sid)
  debootstrap --variant=minbase --include=git,make,sudo,adduser --cache-dir="$work/debs" \
    "$release" "$root" "$mirror" "${script[@]}" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; fail "debootstrap failed"; }
  echo "time: debootstrap $((SECONDS - start)) s"
  # What the archive says of the release, in the Release file debootstrap
  # fetched: its codename (an installed system's sources name the release
  # by it, testing as forky), its suite, and until when the file is valid.
  release_file="$(ls "$root/var/lib/apt/lists/"*"_dists_${release}_Release")" ||
    fail "debootstrap left no Release file of $release"
  field() { sed -n "s/^$1: //p" "$release_file"; }
  codename="$(field Codename)" suite="$(field Suite)" valid_until="$(field Valid-Until)"
  echo "Debian $suite ($codename), its Release file of $(field Date)${valid_until:+, valid until $valid_until}"
  # apt's sources as the installer leaves them: the release, its updates,
  # and its security archive where this machine's sources name one.
  rm -f "$root/etc/apt/sources.list"
  {
    printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$codename" "$codename"
    printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    if [ -n "$security" ]; then
      printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$codename"
      printf 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n'
    fi
  } >"$root/etc/apt/sources.list.d/debian.sources"
  # The Release files of a suite that moves (testing, unstable) are valid for
  # a week from when they were made, and apt refuses one whose time is past:
  # a mirror that serves a snapshot of such a suite, older than that, is
  # read only with that check off. A released suite's files have no end.
  if [ -n "$valid_until" ] && [ "$(date -d "$valid_until" +%s)" -lt "$(date +%s)" ]; then
    {
      echo "// The mirror's snapshot of $suite ($codename) is older than the week its Release files"
      echo "// are valid for (until $valid_until): apt is to read them all the same."
      echo 'Acquire::Check-Valid-Until "false";'
    } >"$root/etc/apt/apt.conf.d/99snapshot-valid"
    echo "its Release file expired: apt is told not to check (/etc/apt/apt.conf.d/99snapshot-valid)"
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$root/etc/hosts"
  # The locale of an installed system; C.UTF-8 is the one every glibc has.
  echo LANG=C.UTF-8 >"$root/etc/default/locale"

  # The root a mount point of its own, as / is on a system: the tests make
  # the mounts of their namespace private, from / down, which the kernel
  # refuses on a folder that is no mount point.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs -o mode=0755,nosuid,nodev run "$root/run"
  mkdir -m 1777 "$root/run/lock"
  # /tmp as the release has it: from Debian 13 on a tmpfs (tmp.mount, with
  # its options), before that a folder of the root's own file system.
  case "$codename" in
    bookworm | bullseye | buster) ;;
    *) mount -t tmpfs -o mode=1777,strictatime,nosuid,nodev,size=50%,nr_inodes=1m tmpfs "$root/tmp" ;;
  esac
  mkdir -p "$root$repository"
  mount --bind "$gitdir" "$root$repository"
  mount -o remount,bind,ro "$root$repository"
  mount --bind "$work/debs" "$root/var/cache/apt/archives"
  # (apt downloads as its user _apt.)
  chroot "$root" chown _apt:root /var/cache/apt/archives/partial
  install -m 0755 "$self" "$root/usr/local/sbin/debian_release_test.sh"

  env=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=xterm LANG=C.UTF-8)
  [ -z "${JOBS:-}" ] || env+=(JOBS="$JOBS")
  status=0
  if [ "$who" = root ]; then
    env+=(HOME=/root USER=root LOGNAME=root SHELL=/bin/bash QUORVEL_REQUIRE_MOUNTS=1)
    # CI=true where the release has every package the tests need, as a
    # released one has; a suite that moves may lack one any day (testing had
    # no wine), which is then named and what needs it skipped, as for a user.
    case "$suite" in
      testing | unstable | experimental) echo "CI is left unset: Debian $suite may lack a package any day" ;;
      *) env+=(CI=true) ;;
    esac
    chroot "$root" /usr/bin/env -i "${env[@]}" \
      /usr/local/sbin/debian_release_test.sh --in-root "$commit" || status=$?
  else
    chroot "$root" adduser --disabled-password --comment '' "$new_user" >/dev/null
    echo "$new_user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$new_user"
    chmod 0440 "$root/etc/sudoers.d/$new_user"
    # The folder a login session of the user has (pam_systemd makes it, and
    # programs such as wine look for it).
    uid="$(chroot "$root" id -u "$new_user")"
    install -d -m 0755 "$root/run/user"
    install -d -m 0700 -o "$uid" -g "$(chroot "$root" id -g "$new_user")" "$root/run/user/$uid"
    env+=(XDG_RUNTIME_DIR="/run/user/$uid")
    preserve=TERM,XDG_RUNTIME_DIR
    [ -z "${JOBS:-}" ] || preserve+=,JOBS
    chroot "$root" /usr/bin/env -i "${env[@]}" su --login --whitelist-environment="$preserve" "$new_user" \
      -c "/usr/local/sbin/debian_release_test.sh --in-root $commit" || status=$?
  fi
  exit "$status"
fi

# --- On the host ---------------------------------------------------------------
as=user
release=
while [ $# -gt 0 ]; do
  case "$1" in
    --as)
      [ $# -ge 2 ] || usage
      as="$2"
      shift 2
      ;;
    -*) usage ;;
    *)
      [ -z "$release" ] || usage
      release="$1"
      shift
      ;;
  esac
done
[ -n "$release" ] || usage
case "$as" in user) runs=(user) ;; root) runs=(root) ;; both) runs=(user root) ;; *) usage ;; esac
case "$release" in 12) release=bookworm ;; 13) release=trixie ;; 14) release=forky ;; esac

[ "$(id -u)" -eq 0 ] || fail "run it as root: it makes a root with debootstrap, and mounts"
command -v unshare >/dev/null || fail "no unshare (util-linux)"
command -v git >/dev/null || fail "no git"
if ! command -v debootstrap >/dev/null; then
  echo "Installing: debootstrap"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
fi

# The URIs of apt's sources for binary packages, one-line and deb822 alike.
apt_uris() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed 's/#.*//' "$f" | awk '$1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
      print $i
    }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '
      function flush() {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled !~ /^[ \t]*no[ \t]*$/) {
          n = split(uris, u, /[ \t]+/)
          for (i = 1; i <= n; i++) if (u[i] != "") print u[i]
        }
        types = uris = enabled = field = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (field == "uris") uris = uris " " $0; else if (field == "types") types = types " " $0; next }
      {
        colon = index($0, ":")
        field = tolower(substr($0, 1, colon - 1))
        value = substr($0, colon + 1)
        if (field == "uris") uris = value
        else if (field == "types") types = value
        else if (field == "enabled") enabled = value
      }
      END { flush() }' "$f"
  done
}
# Debian's archive is the one whose path ends in /debian, its security
# archive the one whose path ends in /debian-security; other archives
# (another vendor's, a cloud's) are not Debian's.
mirror="${DEBIAN_MIRROR:-}"
security=
while read -r uri; do
  uri="${uri%/}"
  case "$uri" in
    http://*/debian | https://*/debian) [ -n "$mirror" ] || mirror="$uri" ;;
    http://*/debian-security | https://*/debian-security) [ -n "$security" ] || security="$uri" ;;
  esac
done < <(apt_uris)
[ -n "$mirror" ] || fail "apt's sources here name no Debian archive (set DEBIAN_MIRROR)"

top="$(cd "$(dirname "$0")/.." && pwd)"
self="$top/scripts/debian_release_test.sh"
commit="$(git -C "$top" rev-parse HEAD)"
gitdir="$(git -C "$top" rev-parse --path-format=absolute --git-common-dir)"
[ -n "$(git -C "$top" for-each-ref --contains "$commit" --count=1)" ] ||
  fail "HEAD ($commit) is on no branch: the clone in the root would not have it"
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
  echo "debian release test: the tree has uncommitted changes; HEAD is tested without them" >&2
logs="$top/build-debian-logs"
mkdir -p "$logs"
debs="$(mktemp -d "$top/build-debian-$release-debs-XXXXXX")"
chmod 0755 "$debs"
# Removes a folder of the script's, giving the processes of a run that was
# killed a moment to end.
remove() {
  for _ in 1 2 3 4 5; do
    rm -rf --one-file-system "$1" 2>/dev/null && return 0
    sleep 1
  done
  rm -rf --one-file-system "$1"
}
work=
run=
trap '[ -z "$work" ] || remove "$work"; remove "$debs"' EXIT
# Ctrl-C, or a TERM to this script alone, ends the run. unshare holds both
# back until the namespace ends, so it is killed, and with it the
# namespace's first process (--kill-child), and so every process in it.
trap '[ -z "$run" ] || kill -KILL "$run" 2>/dev/null; exit 130' INT
trap '[ -z "$run" ] || kill -KILL "$run" 2>/dev/null; exit 143' TERM

echo "Debian $release from $mirror${security:+ (security: $security)}, commit $(git -C "$top" log -1 --format='%h %s')"
failed=()
said=()
for who in "${runs[@]}"; do
  log="$logs/$release-$who.log"
  echo "== Debian $release, as ${who/user/a new user with sudo}: $log"
  work="$(mktemp -d "$top/build-debian-$release-$who-XXXXXX")"
  # The packages downloaded (by debootstrap, then by apt in the root) are
  # kept for the next run of this invocation.
  mkdir -p "$debs/partial"
  ln -s "$debs" "$work/debs"
  start=$SECONDS
  status=0
  exec {out}> >(tee "$log")
  shown=$!
  # In the background, so that a signal to this script is handled at once
  # (which has SIGINT and SIGQUIT ignored: set back, for the programs run in
  # the root).
  env --default-signal=INT,QUIT unshare --mount --pid --fork --kill-child --propagation private -- \
    "$self" --in-namespace "$who" "$release" "$mirror" "$security" "$work" "$commit" "$gitdir" "$self" \
    >&"$out" 2>&1 &
  run=$!
  wait "$run" || status=$?
  run=
  exec {out}>&-
  wait "$shown" || true
  if [ "$status" -eq 0 ]; then said+=("as $who: passed"); else said+=("as $who: failed"); failed+=("$who"); fi
  echo "time: the run as $who, in all, $((SECONDS - start)) s"
  remove "$work"
  work=
done
echo "== Debian $release (the logs: $logs/$release-*.log):"
printf '%s\n' "${said[@]}"
[ ${#failed[@]} -eq 0 ]
