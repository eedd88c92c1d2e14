# `make run` and `make test` do all the set-up a fresh Debian 12 machine needs.
PRESET ?= default
BUILD_DIR := $(if $(filter default,$(PRESET)),build,build-$(PRESET))

.PHONY: all deps configure build test run bench screenshots install clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@test -f $(BUILD_DIR)/build.ninja || cmake --preset $(PRESET)

build: configure
	cmake --build --preset $(PRESET)

# As many tests at once as there are processors: more made the desktop
# tests, which run against deadlines, slow and unsteady on a small machine.
JOBS ?= $(shell nproc)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# Only the program: the test suites and benchmarks are built by `make test`.
run: configure
	cmake --build --preset $(PRESET) --target tipwell
	$(BUILD_DIR)/tipwell

screenshots: build
	cmake --build --preset $(PRESET) --target screenshots

bench: build
	@for b in $(BUILD_DIR)/bench_*; do echo "== $$b"; $$b; done

# The program and its tray icons under PREFIX (/usr/local); DESTDIR for a package.
PREFIX ?= /usr/local
install: configure
	cmake --build --preset $(PRESET) --target tipwell
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-tsan
