# make run   builds quorvel and starts it in run/, on the bundled sample ranking
# make test  builds and runs every test (what CI runs)
BUILD ?= build
BENCH_BUILD ?= build-bench
PREFIX ?= /usr/local
JOBS ?= 2
MAKEFLAGS += --no-print-directory

# One target at a time, even under make -j: several targets build the same
# tree, and two builds of one tree at once trip over each other.
.NOTPARALLEL:

.PHONY: deps test-deps program build run check test sanitize memcheck fuzz fuzz-smoke terminal lint \
	test-windows test-libcxx package package-check test-debian13 bench format install

# What building needs (on Debian: installed; elsewhere: what to install is said).
deps:
	@scripts/install-deps.sh run

# What every test needs: what the release lacks is named (status 77), and
# the stages that can do without it skip what needs it. Then the installing
# script's own test, in a throwaway copy of the system.
test-deps:
	@scripts/install-deps.sh test || [ $$? -eq 77 ]
	@scripts/install_deps_test.sh

# The program alone.
program: deps
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quorvel

# The program and its tests.
build: deps
	@scripts/install-deps.sh libgtest-dev
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# run/ is the working folder: kept between runs, so saves persist, and
# ignored by git, so the repository stays clean.
run: program
	@mkdir -p run
	@[ -f run/in.txt ] || cp data/in.txt run/in.txt
	@cd run && ../$(BUILD)/quorvel

# The unit and dialogue tests of the normal build.
check: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Every test: the normal build, then the sanitizer build, the memory check,
# a short run of each fuzzer, the real-terminal test, the linters, the Windows
# build under wine, the build with clang and libc++, and the packages.
test: test-deps check sanitize memcheck fuzz-smoke terminal lint test-windows test-libcxx package-check

# The whole test suite again, built with ASan and UBSan (in build-sanitize/).
sanitize:
	JOBS=$(JOBS) scripts/sanitize.sh

# The dialogue and hostile-input tests with the program under valgrind, and
# the unit tests under valgrind themselves (normal build).
memcheck:
	JOBS=$(JOBS) scripts/memcheck.sh $(BUILD)

# The libFuzzer fuzzers (clang, in build-fuzz/): FUZZ_SECONDS each, 300 by
# default; the smoke run, 30 s each from the seed corpus, fails on any finding.
fuzz:
	JOBS=$(JOBS) scripts/fuzz.sh

fuzz-smoke:
	JOBS=$(JOBS) scripts/fuzz.sh --smoke

# The real-terminal test: a whole session typed into the program in tmux.
terminal: build
	@scripts/install-deps.sh tmux
	scripts/terminal_test.sh $(BUILD)/quorvel

# The linters, failing on any finding where their versions gate (Debian 12's
# and 13's): clang-format (layout), clang-tidy (with the build's
# compile_commands.json), cppcheck, ShellCheck (the shell scripts), and the
# layers; then the lint's own test, a tiny tree with one fault of each kind.
lint: deps
	@scripts/install-deps.sh clang-format clang-tidy cppcheck shellcheck libgtest-dev
	cmake -S . -B $(BUILD) >/dev/null
	JOBS=$(JOBS) scripts/lint.sh $(BUILD)
	JOBS=$(JOBS) scripts/lint_test.sh

# The Windows build (mingw-w64, in build-windows/): its unit tests, and the
# dialogue tests of quorvel.exe, under wine.
test-windows:
	JOBS=$(JOBS) scripts/windows_test.sh $(BUILD)

# The program and its tests built with clang and libc++ (in build-libcxx/).
test-libcxx:
	JOBS=$(JOBS) scripts/libcxx_test.sh

# The Debian package (build-package/) and the Windows zip
# (build-package-windows/), each the same bytes wherever it is made.
package:
	JOBS=$(JOBS) scripts/package.sh

# The packages, checked: lintian and Installed-Size, the .deb installed, run
# and removed in a throwaway copy of the system (so that the system keeps its
# own quorvel, or its having none), the zip's files and quorvel.exe under
# wine, both made again on another kind of file system and otherwise, and
# compared, and cmake --install after a build of the program alone. Then the
# same check, with another version of quorvel installed before it (in a
# throwaway copy too), leaves that one installed; the installing mode
# refuses outside a throwaway copy; and slips of reproducibility fail it.
package-check:
	JOBS=$(JOBS) scripts/package.sh --check
	JOBS=$(JOBS) scripts/package_check_test.sh

# The two commands on a fresh Debian 13, as a new user types them: a root
# made with debootstrap, and in it this commit cloned, `make run` and
# `make test`; as a new user with sudo, then as root (DEBIAN_AS=user or
# root for one of them). Run as root on this machine; not part of `make test`.
DEBIAN_AS ?= both
test-debian13:
	JOBS=$(JOBS) scripts/debian_release_test.sh --as $(DEBIAN_AS) trixie

# Benchmarks, in a Release tree of their own; prints the ratios to std::string
# and to a minimal program.
bench: deps
	@scripts/install-deps.sh libbenchmark-dev
	BENCH_BUILD=$(BENCH_BUILD) JOBS=$(JOBS) scripts/bench.sh

# Lays out the C++ sources with clang-format (.clang-format).
format:
	@scripts/install-deps.sh clang-format
	clang-format -i $$(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)

# Installs bin/quorvel and its man page under PREFIX (the program's build
# makes the page too).
install: program
	cmake --install $(BUILD) --prefix $(PREFIX)
