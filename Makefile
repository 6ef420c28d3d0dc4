# make run   builds quorvel and starts it in run/, on the bundled sample ranking
# make test  builds and runs every test (what CI runs)
BUILD ?= build
JOBS ?= 2

.PHONY: deps build run test check sanitize memcheck fuzz fuzz-smoke terminal bench lint install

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

sanitize:
	@echo "sanitize: not yet"

memcheck:
	@echo "memcheck: not yet"

fuzz:
	@echo "fuzz: not yet"

fuzz-smoke:
	@echo "fuzz-smoke: not yet"

terminal:
	@echo "terminal: not yet"

bench:
	@echo "bench: not yet"

lint:
	@echo "lint: not yet"
