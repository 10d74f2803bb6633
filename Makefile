# Thin wrapper over the one CMake build. `make demo` builds and runs the demo of every program;
# `make test` builds and runs the whole suite twice: a normal build and one with
# AddressSanitizer and UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build build-asan demo install test test-normal test-asan fuzz clean

all: build

# The build needs a C++20 compiler, CMake, GoogleTest and Google Benchmark, and the install test
# pkg-config. A machine that lacks one of them gets it from Debian's packages (as root);
# elsewhere the message says what.
DEPS_MISSING = $(shell command -v cmake >/dev/null || echo cmake; command -v g++ >/dev/null || echo g++; \
	command -v pkg-config >/dev/null || echo pkg-config; \
	test -f /usr/include/gtest/gtest.h || echo libgtest-dev; \
	test -f /usr/include/benchmark/benchmark.h || echo libbenchmark-dev)
deps:
ifneq ($(strip $(DEPS_MISSING)),)
	@echo "installing the build's packages: $(DEPS_MISSING)"
	apt-get update && apt-get install -y $(DEPS_MISSING) libgmock-dev make
endif

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARSEL_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKARSEL_WERROR=ON -DKARSEL_SANITIZE=ON -DKARSEL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)

# The demo builds quietly: one line while it builds, the whole log only when the build fails.
demo:
	@mkdir -p build
	@echo "building the programs (the log goes to build/build.log) ..."
	@$(MAKE) --no-print-directory build > build/build.log 2>&1 || \
	  { cat build/build.log; echo "the build failed: its log is above and in build/build.log"; exit 1; }
	@bash demo/run.sh build

# `make install PREFIX=/some/where` (default /usr/local): the programs, the tools, the engine's
# libraries with its header, pkg-config and CMake package files, and the man pages.
PREFIX ?= /usr/local
install: build
	cmake --install build --prefix "$(PREFIX)"

test-normal: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

test: test-normal test-asan

# Fuzzing needs clang with libFuzzer (Debian: clang); FUZZ_SECONDS sets the time per target,
# FUZZ_JOBS how many run at once, FUZZ_TARGETS which ones (default all).
fuzz:
	command -v clang++ >/dev/null || (apt-get update && apt-get install -y clang)
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARSEL_FUZZ=ON -DKARSEL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	bash fuzz/run.sh $(FUZZ_TARGETS)

clean:
	rm -rf build build-asan build-fuzz
