# Kestrova: every target below does its own set-up on a fresh Debian 12 machine (`make run`,
# `make test`, `make bench`, `make fuzz`, `make format`, with or without SAN=1).
SAN ?= 0
ifeq ($(SAN),1)
BUILD_DIR ?= build-san
BUILD_TYPE ?= Debug
# The sanitizer build keeps GCC: the tree then compiles warning-free under both compilers.
COMPILERS ?=
else
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
# clang compiles the tree in about three quarters of GCC's CPU time (test code at -O0 in little
# more than half) and with half its memory: what keeps a cold two-core CI run short. A build
# folder keeps the compiler it was configured with; COMPILERS= (empty) configures with the
# system's default compiler instead.
COMPILERS ?= -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
endif

export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
# One compiler cache per user, outside every clone: a fresh clone (CI's) compiles warm after any
# earlier build of the same sources on this machine, and `make clean` leaves it alone. A
# CCACHE_DIR from the caller wins; the test session's private XDG_CACHE_HOME is set only after
# the build, so it never moves this.
KESTROVA_CACHE_HOME := $(or $(XDG_CACHE_HOME),$(HOME)/.cache)
export CCACHE_DIR ?= $(KESTROVA_CACHE_HOME)/kestrova/ccache
export CCACHE_MAXSIZE ?= 10G
# Paths relative to the tree and the build folder left out of the hash (it only names debug-info
# paths), so every build folder and clone shares the cache.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: all deps format-deps configure build run test bench fuzz fuzz-configure fuzz-build format format-check clean

all: build

deps:
	@scripts/install-deps

# The format targets need only clang-format and git: the full set-up only when one is missing.
format-deps:
	@command -v clang-format >/dev/null 2>&1 && command -v git >/dev/null 2>&1 || scripts/install-deps

# Order-only: the set-up runs before a configure (under -j too) but never makes one stale.
$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKESTROVA_SAN=$(if $(filter 1,$(SAN)),ON,OFF) $(COMPILERS)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR)

run: build
	@scripts/run-app $(BUILD_DIR)

# The suite holds the fuzzers too, built as replays of their seed corpora (fuzz/CMakeLists.txt).
# The format check runs beside the build: its start (the configure step) keeps one core alone.
test: deps
	@$(MAKE) --no-print-directory format-check & format=$$!; \
	  $(MAKE) --no-print-directory build || { wait $$format; exit 1; }; \
	  wait $$format || exit 1; \
	  scripts/run-tests $(BUILD_DIR)

bench: build
	cmake --build $(BUILD_DIR) --target kestrova_benches
	@scripts/run-bench $(BUILD_DIR)

# libFuzzer over the parsers, clang only, in its own build folder; FUZZ_TIME seconds per fuzzer.
# `make test` compiles the same fuzz targets into the ordinary build, each replaying its seed
# corpus as a test, so a change that breaks a fuzzer fails there; the instrumented build (the
# module libraries compiled again at -O1 with the sanitizers and coverage) is built here only.
# A FUZZ_CODE_FLAGS of the caller's reconfigures build-fuzz; the compiler cache keeps both.
FUZZ_CODE_FLAGS ?= -O1
fuzz-configure: deps
	@scripts/install-fuzz-deps
	@grep -qxF 'KESTROVA_FUZZ_CODE_FLAGS:STRING=$(FUZZ_CODE_FLAGS)' build-fuzz/CMakeCache.txt 2>/dev/null || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_FUZZ=ON -DKESTROVA_FUZZ_CODE_FLAGS="$(FUZZ_CODE_FLAGS)"

fuzz-build: fuzz-configure
	cmake --build build-fuzz --target kestrova_fuzzers

fuzz: fuzz-build
	@scripts/run-fuzzers build-fuzz

format: format-deps
	@scripts/format --fix

format-check: format-deps
	@scripts/format --check

clean:
	rm -rf build build-san build-fuzz
