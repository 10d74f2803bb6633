# Thin wrapper over the one CMake build. `make demo` builds and runs the demo of every program;
# `make test` builds and runs the whole suite twice: a normal build and one with
# AddressSanitizer and UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build build-asan demo test test-normal test-asan fuzz clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKARSEL_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

build-asan:
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKARSEL_WERROR=ON -DKARSEL_SANITIZE=ON -DKARSEL_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)

demo: build
	bash demo/run.sh build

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
