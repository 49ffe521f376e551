# Kestrova: `make run` and `make test` do all set-up on a fresh Debian 12 machine.
SAN ?= 0
ifeq ($(SAN),1)
BUILD_DIR ?= build-san
BUILD_TYPE ?= Debug
else
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
endif

export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR ?= $(CURDIR)/.cache/ccache

.PHONY: all deps configure build run test bench format format-check clean

all: build

deps:
	@scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKESTROVA_SAN=$(if $(filter 1,$(SAN)),ON,OFF)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR)

run: build
	@scripts/run-app $(BUILD_DIR)

test: build format-check
	@scripts/run-tests $(BUILD_DIR)

bench: build
	@scripts/run-bench $(BUILD_DIR)

format:
	@scripts/format --fix

format-check:
	@scripts/format --check

clean:
	rm -rf build build-san
