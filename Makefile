# The two commands of the README: `make run` and `make test`.
JOBS  ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps deps-arm64 build run test test-arm64 fuzz package package-arm64 test-package test-package-arm64 clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-sample $(BUILD)

# The whole suite twice: the normal build, then everything built with
# AddressSanitizer and UndefinedBehaviorSanitizer in $(ASAN_BUILD); then the
# tests of the threaded converter and the platform under ThreadSanitizer in
# $(TSAN_BUILD). Warnings are errors in the two checking builds. Every stage
# runs also when one before failed, so that one run shows all.
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp
TSAN_TESTS = converter_tests hardening_conversion_tests platform_tests import_tests
# ThreadSanitizer's runtime holds signals back to hand them on later: seen
# under load, a conversion that never ended on SIGINT and a raise() that
# returned. The signal tests run in the other two stages; here they are left
# out, and a hang is cut short rather than holding the run.
TSAN_FILTER = --gtest_filter=-Signals.*:Interrupted.*
TSAN_TIME_LIMIT = 1200

test: build
	@status=0; \
	(cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)) || status=1; \
	test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) -DSENDA_SANITIZE=ON -DSENDA_WERROR=ON $(CMAKE_FLAGS) || exit 1; \
	cmake --build $(ASAN_BUILD) -j $(JOBS) || exit 1; \
	(cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)) || status=1; \
	test -f $(TSAN_BUILD)/CMakeCache.txt || cmake -S . -B $(TSAN_BUILD) -DSENDA_TSAN=ON -DSENDA_GUI=OFF -DSENDA_WERROR=ON $(CMAKE_FLAGS) || exit 1; \
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS) sendaki || exit 1; \
	for t in $(TSAN_TESTS); do \
		bin=$$(find $(TSAN_BUILD)/tests -name $$t -type f -perm -u+x | head -n 1); \
		echo "ThreadSanitizer: $$t"; \
		TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 timeout -k 10 $(TSAN_TIME_LIMIT) $$bin --gtest_brief=1 $(TSAN_FILTER) || status=1; \
	done; \
	if [ $$status -ne 0 ]; then echo "make test: failures above (normal build, $(ASAN_BUILD) and/or $(TSAN_BUILD))"; fi; \
	exit $$status

# The suite on arm64: cross-built in $(ARM64_BUILD), every test run under
# qemu-user, and conversions compared byte for byte with the host's
# (scripts/test-arm64).
ARM64_BUILD ?= build-arm64

deps-arm64:
	@scripts/install-deps --arm64

test-arm64: build deps-arm64
	@JOBS=$(JOBS) scripts/test-arm64 $(ARM64_BUILD) $(BUILD)

# The Debian packages of sendaki, sendalo and sendalo-lookup for this
# machine's architecture: a hardened release build in $(PACKAGE_BUILD), the
# .debs in $(PACKAGE_OUT). The arm64 ones only when asked (package-arm64):
# they need arm64 as a second dpkg architecture and a cross toolchain, which
# that target installs.
PACKAGE_BUILD ?= build-package
PACKAGE_OUT ?= out
NATIVE_ARCH := $(shell dpkg --print-architecture)

package: deps
	JOBS=$(JOBS) scripts/build-packages $(PACKAGE_BUILD) $(PACKAGE_OUT) $(CMAKE_FLAGS)

# The same packages cross-built for arm64 in $(PACKAGE_BUILD)-arm64, beside
# this machine's (on an arm64 machine they are the same).
ifeq ($(NATIVE_ARCH),arm64)
package-arm64: package
else
package-arm64: package deps-arm64
	JOBS=$(JOBS) scripts/build-packages $(PACKAGE_BUILD)-arm64 $(PACKAGE_OUT) \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake $(CMAKE_FLAGS)
endif

# lintian, the files, the hardening, and the programs run from the
# packages unpacked into a throw-away root; test-package-arm64 checks both
# architectures' packages and that they write the same dictionary.
test-package: package
	scripts/test-package $(PACKAGE_OUT) $(NATIVE_ARCH)

test-package-arm64: package-arm64
	scripts/test-package $(PACKAGE_OUT) $(sort $(NATIVE_ARCH) arm64)

# Each fuzz target for FUZZ_SECONDS with libFuzzer (clang), in build-fuzz.
FUZZ_SECONDS ?= 60

fuzz: deps
	FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

clean:
	rm -rf $(BUILD)
