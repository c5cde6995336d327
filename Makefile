# Two entry points for a fresh Debian machine:
#   make run    install what is missing, build, and run kolvo against the demo horn
#   make test   install what is missing, build, and run every test (plain, sanitized,
#               the cross-built arm64 program under qemu-user and the cross-built
#               Windows program under Wine), then make the Windows zip
# Release files, in dist/, named with the project's version:
#   make package             the Debian package kolvo_<version>_amd64.deb
#   make package ARCH=arm64  the same for arm64 (a Raspberry Pi with a 64-bit OS)
#   make dist                the Windows zip kolvo-<version>-windows-x86_64.zip
.PHONY: all deps build run test test-linux test-sanitized arm64 test-arm64 windows test-windows test-thread package dist format format-check clean fuzz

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

# The passes below, with the Windows libraries and the arm64 sysroot made in
# the background meanwhile (scripts/test-all).
test:
	scripts/test-all

# The unit tests keep the processors busy, one per job. The end-to-end tests
# mostly wait for the seconds they configured (35 of them, two at a time, kept
# a fifth of one processor busy), so more of them run side by side, the
# longest first (their COST in tests/e2e/CMakeLists.txt).
E2E_JOBS ?= $(shell expr $(JOBS) \* 2)

test-linux:
	cmake -S . -B build -G Ninja -DKOLVO_WERROR=ON
	cmake --build build -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(JOBS) --timeout 300 -LE e2e
	ctest --test-dir build --output-on-failure -j $(E2E_JOBS) -L e2e

test-sanitized:
	cmake -S . -B build-asan -G Ninja -DKOLVO_WERROR=ON -DKOLVO_SANITIZE=ON -DKOLVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 300 -LE 'no-sanitize|e2e'
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(E2E_JOBS) -L e2e -LE no-sanitize

# The tests of the code that runs threads of its own (the console writer, the
# transport's idle watch and warm connections, the reload's reader) under
# ThreadSanitizer. Run by hand, not by make test.
test-thread: deps
	cmake -S . -B build-tsan -G Ninja -DKOLVO_WERROR=ON -DKOLVO_SANITIZE_THREAD=ON -DKOLVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-tsan -j $(JOBS) --target console_tests horn_tests app_tests check_tests
	TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/console/console_tests
	TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/horn/horn_tests
	TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/app/app_tests --gtest_filter='ConfigReload*:Schedule*:HornRequests*:HornKeys*'
	TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/check/check_tests

# The arm64 programs, cross-built against a sysroot of Debian's arm64
# packages: build-arm64/kolvo and kolvo-check.
arm64:
	scripts/test-arm64 --build-only

# Their unit tests, the package's test and the first horn, under qemu-user
# (the demo horn is the Linux build's: test-linux builds it first).
test-arm64:
	scripts/test-arm64

# The Windows x86-64 program, cross-built: build-windows/kolvo.exe.
windows:
	scripts/test-windows --build-only

# Cross-built unit and end-to-end tests, run under Wine.
test-windows:
	scripts/test-windows

# The package is built in a build of its own without tests or benchmarks, so
# only what building it needs is installed; its test (ctest -R package.deb)
# looks inside. ARCH=arm64 cross-builds it (scripts/test-arm64 --package).
ARCH ?= $(shell dpkg --print-architecture 2>/dev/null)
ifeq ($(ARCH),arm64)
package:
	scripts/test-arm64 --package
else
package:
	scripts/install-deps --build-only
	cmake -S . -B $(BUILD)-package -G Ninja -DKOLVO_TESTS=OFF -DKOLVO_BENCHMARKS=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-package -j $(JOBS) --target package-deb
endif

# The zip takes the cross-built programs; its test runs in test-windows.
dist: windows
	cmake --build $${BUILD_WINDOWS:-build-windows} --target package-zip

# Runs each libFuzzer target for FUZZ_SECONDS, one after the other, starting from
# its seeds; new inputs land in build-fuzz/corpus/<target>. FUZZ_TARGETS picks
# some; by default every target fuzz/CMakeLists.txt declares.
FUZZ_SECONDS ?= 180
FUZZ_TARGETS ?=
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DKOLVO_FUZZ=ON -DKOLVO_TESTS=OFF -DKOLVO_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	set -e; targets="$(FUZZ_TARGETS)"; [ -n "$$targets" ] || targets="$$(cat build-fuzz/fuzz/targets)"; \
	cmake --build build-fuzz -j $(JOBS) --target write_seeds $$targets; \
	for target in $$targets; do \
	  mkdir -p build-fuzz/corpus/$$target; \
	  build-fuzz/fuzz/write_seeds build-fuzz/seeds/$$target $$(cat build-fuzz/fuzz/$$target.seeds); \
	  dict=; if [ -f fuzz/$$target.dict ]; then dict=-dict=fuzz/$$target.dict; fi; \
	  build-fuzz/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    $$dict build-fuzz/corpus/$$target build-fuzz/seeds/$$target; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

# Fails when a C++ file differs from what clang-format writes (.ci/run runs it).
format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build build-asan build-tsan build-arm64 build-arm64-package build-windows build-fuzz build-package dist
