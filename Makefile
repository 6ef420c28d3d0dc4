# make run   builds quorvel and starts it in run/, on the bundled sample ranking
# make test  builds and runs every test (what CI runs)
BUILD ?= build
BENCH_BUILD ?= build-bench
PREFIX ?= /usr/local
JOBS ?= 2
MAKEFLAGS += --no-print-directory

.PHONY: deps build run test check sanitize memcheck fuzz fuzz-smoke terminal bench lint format install

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# run/ is the working folder: kept between runs, so saves persist, and
# ignored by git, so the repository stays clean.
run: build
	@mkdir -p run
	@[ -f run/in.txt ] || cp data/in.txt run/in.txt
	@cd run && ../$(BUILD)/quorvel

# The unit and dialogue tests of the normal build.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test: the normal build, then the sanitizer build, the memory check,
# a short run of each fuzzer, the real-terminal test and the linters.
test: check sanitize memcheck fuzz-smoke terminal lint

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

# Benchmarks, in a Release tree of their own; prints the ratios to std::string
# and to a minimal program.
bench: deps
	@scripts/install-deps.sh libbenchmark-dev
	BENCH_BUILD=$(BENCH_BUILD) JOBS=$(JOBS) scripts/bench.sh

# The linters, failing on any finding: clang-format (layout), clang-tidy
# (with the build's compile_commands.json) and cppcheck.
lint: deps
	@scripts/install-deps.sh clang-format clang-tidy cppcheck
	cmake -S . -B $(BUILD) >/dev/null
	JOBS=$(JOBS) scripts/lint.sh $(BUILD)

# Lays out the C++ sources with clang-format (.clang-format).
format:
	@scripts/install-deps.sh clang-format
	clang-format -i $$(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)

# Installs bin/quorvel under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
