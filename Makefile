# Two entry points for a fresh Debian machine:
#   make run    install what is missing, build, and run kolvo against the demo horn
#   make test   install what is missing, build, and run every test (plain, sanitized,
#               and the cross-built Windows program under Wine), then make the Windows zip
# Release files, in dist/, named with the project's version:
#   make package  the Debian package kolvo_<version>_amd64.deb
#   make dist     the Windows zip kolvo-<version>-windows-x86_64.zip
.PHONY: all deps build run test test-linux test-sanitized windows test-windows package dist format clean fuzz

JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-demo

test: deps test-linux test-sanitized test-windows dist

test-linux:
	cmake -S . -B build -G Ninja -DKOLVO_WERROR=ON
	cmake --build build -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(JOBS) --timeout 300

test-sanitized:
	cmake -S . -B build-asan -G Ninja -DKOLVO_WERROR=ON -DKOLVO_SANITIZE=ON -DKOLVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 300 -LE no-sanitize

# The Windows x86-64 program, cross-built: build-windows/kolvo.exe.
windows:
	scripts/test-windows --build-only

# Cross-built unit and end-to-end tests, run under Wine.
test-windows:
	scripts/test-windows

# The package is built from the plain build; its test (ctest -R package.deb) looks inside.
package: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target package-deb

# The zip takes the cross-built programs; its test runs in test-windows.
dist: windows
	cmake --build $${BUILD_WINDOWS:-build-windows} --target package-zip

# Runs the libFuzzer targets for FUZZ_SECONDS; new inputs land in build-fuzz/corpus.
FUZZ_SECONDS ?= 180
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DKOLVO_FUZZ=ON -DKOLVO_TESTS=OFF -DKOLVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS) --target config_decoder_fuzz answer_head_fuzz
	mkdir -p build-fuzz/corpus/config build-fuzz/corpus/answer_head
	build-fuzz/fuzz/config_decoder_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -dict=fuzz/config.dict build-fuzz/corpus/config fuzz/corpus/config
	build-fuzz/fuzz/answer_head_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  build-fuzz/corpus/answer_head tests/horn/data/answer_head

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build build-asan build-windows build-fuzz dist
