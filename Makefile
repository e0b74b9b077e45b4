# Thin wrapper around CMake. `make run` and `make test` install what is
# missing, build and then start the engine or run every test.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?=
ifeq ($(PORTABLE),1)
CMAKE_FLAGS += -DVANTROC_PORTABLE=ON
endif

ifeq ($(SANITIZE),1)
BUILD := build-asan
CMAKE_FLAGS += -DVANTROC_SANITIZE=address -DCMAKE_BUILD_TYPE=RelWithDebInfo
else ifeq ($(SANITIZE),address)
BUILD := build-asan
CMAKE_FLAGS += -DVANTROC_SANITIZE=address -DCMAKE_BUILD_TYPE=RelWithDebInfo
else ifeq ($(SANITIZE),thread)
BUILD := build-tsan
CMAKE_FLAGS += -DVANTROC_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: all deps build run test check-long bench install clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@exec $(BUILD)/vantroc

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

check-long: build
	VANTROC_LONG=1 $(BUILD)/vantroc-tool perft-suite tests/moves/perft.epd
	cd $(BUILD) && VANTROC_LONG=1 ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -DVANTROC_BENCH=ON -DVANTROC_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS) --target vantroc-bench vantroc-tool
	build-bench/vantroc-bench
	build-bench/vantroc-tool bench

install: build
	cmake --install $(BUILD)

clean:
	rm -rf build build-asan build-tsan build-bench
