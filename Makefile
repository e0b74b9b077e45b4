# Thin wrapper around CMake. `make run` and `make test` install what is
# missing, build and then start the engine or run every test.

# The engine's sources, for the builds made without CMake (make EXE=): every
# file of the module folders but the system interface's backends, then the
# backend named by $1 (glib, std or web), then the process entry.
ENGINE_MODULES := system board moves search eval uci
ENGINE_BACKENDS := $(wildcard src/system/platform_*.cpp)
engine_sources = $(filter-out $(ENGINE_BACKENDS),$(wildcard $(foreach module,$(ENGINE_MODULES),src/$(module)/*.cpp))) \
	$(filter %/platform_$1.cpp,$(ENGINE_BACKENDS)) src/main/main.cpp

JOBS ?= $(shell nproc)
# The version: CMakeLists.txt's project version, the one source of it.
VANTROC_VERSION := $(shell sed -n 's/^project.vantroc VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
CMAKE_FLAGS ?=
ifeq ($(PORTABLE),1)
CMAKE_FLAGS += -DVANTROC_PORTABLE=ON
endif
# PLATFORM=std builds on the C++ standard library's backend instead of GLib's
# (the one the Windows build has), in folders ending in -std. (make EXE=
# reads it from the command line alone, below.)
PLATFORM ?= glib
ifeq ($(strip $(EXE)),)
ifeq ($(PLATFORM),std)
CMAKE_FLAGS += -DVANTROC_PLATFORM=std
else ifneq ($(PLATFORM),glib)
$(error PLATFORM must be glib or std)
endif
endif

# CMake's cache keeps the settings a folder was first configured with, so each
# variant builds in a folder of its own: build for the plain build,
# build-portable for PORTABLE=1, build-NAME for a compiler named with CXX
# (CXX=g++ gives build-g++), build-portable-NAME for both. SANITIZE and PGO
# builds have their own folders (below), and PLATFORM=std adds -std to any of
# them; BUILD=DIR names any folder.
VARIANT :=
ifeq ($(PORTABLE),1)
VARIANT := $(VARIANT)-portable
endif
ifneq ($(origin CXX),default)
ifneq ($(strip $(CXX)),)
VARIANT := $(VARIANT)-$(notdir $(firstword $(CXX)))
endif
endif
BUILD ?= build$(VARIANT)

# Optimised builds use clang++ when it is installed (it makes the faster
# engine, about 10% on the bench); CXX=g++ chooses GCC. Sanitizer builds keep
# the default compiler. The choice is made when the build runs, after deps
# may have installed clang++.
ifeq ($(origin CXX),default)
ifeq ($(SANITIZE),)
COMPILER_FLAG = $(if $(shell command -v clang++ 2>/dev/null),-DCMAKE_CXX_COMPILER=$(shell command -v clang++ 2>/dev/null))
endif
endif

# make run and make install build the fastest engine the machine allows, so
# they also install clang++ (make run through its sub-make, below).
ifneq ($(filter install,$(MAKECMDGOALS)),)
DEPS_ENV := VANTROC_WITH_CLANG=1
endif
# make test and make check-long also install Node.js with chess.js, the
# referee of the level endgame test.
ifneq ($(filter test check-long,$(MAKECMDGOALS)),)
DEPS_ENV += VANTROC_WITH_NODE=1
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
ifeq ($(PLATFORM),std)
ifneq ($(origin BUILD),command line)
BUILD := $(BUILD)-std
endif
endif

.PHONY: all deps deps-engine build engine run test bench-check bench-all openbench-check check-long stress fuzz bench mutate install deb deb-test windows windows-check arm64 arm64-check wasm wasm-check web web-check release format format-check tidy clean

ifeq ($(strip $(EXE)),)
all: build
else
all: $(EXE)
endif

# make EXE=NAME [CXX=... | CC=...] builds the engine alone to NAME, as
# distributed testing clients (OpenBench) build it: from a source archive whose
# files lost their executable bits, as an ordinary user, with nothing but make
# and a C++20 compiler (GLib's development files and pkg-config when there).
# So it compiles the sources straight from here (no CMake, no install-deps, no
# tests), with the portable Release build's flags: -O3, the x86-64-v2
# baseline (generic code on another processor) and link-time optimisation
# when the compiler has it. The executable is position-dependent, as the
# native Release build's (about 4% of the bench).
# Only the command line counts: CXX, CC, CXXFLAGS, LDFLAGS and PLATFORM set
# in a worker's environment are ignored. A C compiler's name maps to its C++
# one (CC=clang gives clang++, CC=gcc g++); CXX, when given, wins; g++
# without either. GLib's backend when pkg-config finds GLib, else the
# standard library's, said in one line (PLATFORM=glib on the command line
# insists on GLib, PLATFORM=std on the standard library's). The objects go to
# build-exe-COMPILER, or build-exe-COMPILER-std.
# make -j without a number (the client's) compiles EXE_JOBS files at once
# (default: the processor count), not every file at once; -jN and a
# jobserver are kept, no -j compiles one at a time.
ifneq ($(strip $(EXE)),)
exe_given = $(if $(filter command line,$(origin $1)),$($1))
ifeq ($(VANTROC_EXE_INNER),)
EXE_JOBS := $(or $(call exe_given,EXE_JOBS),$(shell nproc 2>/dev/null || echo 2))
.PHONY: $(EXE)
$(EXE):
	@case " $$MAKEFLAGS " in *" -j "*) jobs=-j$(EXE_JOBS) ;; *) jobs= ;; esac; \
	$(MAKE) --no-print-directory $$jobs VANTROC_EXE_INNER=1 EXE='$(EXE)'
else
cxx_of_cc = $(if $(findstring ++,$1),$1,$(patsubst cc,c++,$(subst clang,clang++,$(subst gcc,g++,$1))))
ifneq ($(call exe_given,CXX),)
EXE_CXX := $(CXX)
else ifneq ($(call exe_given,CC),)
EXE_CXX := $(if $(findstring /,$(CC)),$(dir $(CC)))$(call cxx_of_cc,$(notdir $(CC)))
else
EXE_CXX := g++
endif
EXE_PLATFORM := $(or $(call exe_given,PLATFORM),glib)
ifeq ($(EXE_PLATFORM),glib)
ifneq ($(shell pkg-config --exists glib-2.0 2>/dev/null && echo yes),yes)
ifeq ($(call exe_given,PLATFORM),glib)
$(error Vantroc needs pkg-config and GLib's development files: install pkg-config and libglib2.0-dev (Debian, Ubuntu) or pkgconf-pkg-config and glib2-devel (Fedora))
endif
$(info Vantroc: no GLib development files (pkg-config glib-2.0), building on the standard library's backend)
EXE_PLATFORM := std
endif
endif
ifeq ($(EXE_PLATFORM),glib)
# GLib's headers as system headers, as CMake has them, so that its own code
# raises no warning.
EXE_GLIB_CFLAGS := $(patsubst -I%,-isystem %,$(shell pkg-config --cflags glib-2.0))
EXE_GLIB_LIBS := $(shell pkg-config --libs glib-2.0)
else ifneq ($(EXE_PLATFORM),std)
$(error PLATFORM must be glib or std)
endif
EXE_OBJ := build-exe-$(notdir $(firstword $(EXE_CXX)))$(if $(filter std,$(EXE_PLATFORM)),-std)

# Link-time optimisation as CMake enables it (ThinLTO with clang), when a
# trial link with it succeeds.
EXE_LTO := $(if $(findstring clang,$(shell $(EXE_CXX) --version 2>/dev/null)),-flto=thin,-flto=auto -fno-fat-lto-objects)
EXE_LTO := $(shell f=$$(mktemp) && printf 'int main() { return 0; }\n' | \
	$(EXE_CXX) -x c++ $(EXE_LTO) -o "$$f" - >/dev/null 2>&1 && echo '$(EXE_LTO)'; rm -f "$$f")
# x86-64-v2 on an x86-64 compiler, the compiler's own baseline elsewhere.
EXE_ARCH := $(if $(filter x86_64-% amd64-%,$(shell $(EXE_CXX) -dumpmachine 2>/dev/null)),-march=x86-64-v2)

EXE_SOURCES := $(call engine_sources,$(EXE_PLATFORM))
EXE_OBJECTS := $(patsubst src/%.cpp,$(EXE_OBJ)/%.o,$(EXE_SOURCES))
EXE_INCLUDES := $(foreach module,$(ENGINE_MODULES),-Isrc/$(module)) $(EXE_GLIB_CFLAGS)
EXE_CXXFLAGS := -std=c++20 -O3 -DNDEBUG $(EXE_ARCH) -fno-pie -pthread -Wall -Wextra -Wshadow $(EXE_LTO) \
	-DVANTROC_VERSION='"$(VANTROC_VERSION)"'
EXE_USER_FLAGS := $(call exe_given,CXXFLAGS)

$(EXE): $(EXE_OBJECTS)
	$(EXE_CXX) $(EXE_CXXFLAGS) $(EXE_USER_FLAGS) -no-pie $(call exe_given,LDFLAGS) $^ -o $@ $(EXE_GLIB_LIBS)

$(EXE_OBJ)/%.o: src/%.cpp
	@mkdir -p $(@D)
	$(EXE_CXX) $(EXE_CXXFLAGS) $(EXE_USER_FLAGS) $(EXE_INCLUDES) -MMD -MP -c $< -o $@

-include $(EXE_OBJECTS:.o=.d)
endif
endif

deps:
	@$(DEPS_ENV) bash scripts/install-deps

# What building the engine alone needs (make run): no test packages.
deps-engine:
	@$(DEPS_ENV) VANTROC_ENGINE_ONLY=1 bash scripts/install-deps

# TARGETS names the only targets to build (CI builds the standard library's
# backend for its protocol and stress tests alone: TARGETS=test_uci).
# PGO=1 builds into build-pgo with profile-guided optimisation (two passes
# and a training run of the bench; see scripts/build-pgo).
ifeq ($(PGO),1)
BUILD := build-pgo
build: deps
	bash scripts/build-pgo $(BUILD) $(CMAKE_FLAGS) $(COMPILER_FLAG)
engine: build
else
build: deps
	cmake -S . -B $(BUILD) -DVANTROC_TESTS=ON $(CMAKE_FLAGS) $(COMPILER_FLAG)
	cmake --build $(BUILD) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# The engine alone (make run), in the same folder: a folder configured here
# first leaves the tests out (so their packages need not be there), one
# that has them keeps them, and make build (make test) turns them on again.
engine: deps-engine
	cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DVANTROC_TESTS=OFF) $(CMAKE_FLAGS) $(COMPILER_FLAG)
	cmake --build $(BUILD) -j $(JOBS) --target vantroc
endif

# make run builds the engine alone, not the tests. Everything before the
# engine starts (apt-get, CMake and the compiler) goes to standard error, so
# that standard output, which a GUI reads, carries the engine's lines alone.
run:
	@VANTROC_WITH_CLANG=1 $(MAKE) --no-print-directory engine >&2
	@exec $(BUILD)/vantroc

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# The search signature: the bench node count must be the one the head
# commit's message names ("Bench: N"), read as OpenBench reads it.
bench-check: build
	bash scripts/bench-check $(BUILD)

# The bench of every build there is (Linux GLib and std, Windows under
# Wine, ARM64 under qemu) against the head commit's count; an absent build
# is skipped, unless BENCH_REQUIRE names it (CI names them all).
BENCH_REQUIRE ?=
bench-all:
	BENCH_REQUIRE="$(BENCH_REQUIRE)" bash scripts/bench-all

# OpenBench's client replayed on the head commit (CI runs it): its zip
# archive unpacked without executable bits, make -j EXE=... CXX=g++ as an
# ordinary user with no package tool, in a worker's environment and again
# without GLib, one bench per processor at once against the commit's bench,
# and genfens (scripts/openbench-check; OPENBENCH_COMPILER=clang for
# another compiler).
OPENBENCH_COMPILER ?= g++
openbench-check: deps
	python3 scripts/openbench-check --compiler $(OPENBENCH_COMPILER)

# Every perft depth, the long tests and the stress test through the binary
# (VANTROC_STRESS_SECONDS, default 150).
check-long: build
	VANTROC_LONG=1 $(BUILD)/vantroc-tool perft-suite tests/moves/perft.epd
	$(BUILD)/vantroc-tool perft-suite tests/moves/perft960.epd
	cd $(BUILD) && VANTROC_LONG=1 ctest --output-on-failure -j $(JOBS)

# The stress test alone, for STRESS_SECONDS, with up to STRESS_THREADS search
# threads (CI runs it bounded, in the Release and the sanitizer builds).
STRESS_SECONDS ?= 60
STRESS_THREADS ?= 1
stress: build
	cd $(BUILD) && VANTROC_LONG=1 VANTROC_STRESS_SECONDS=$(STRESS_SECONDS) VANTROC_STRESS_THREADS=$(STRESS_THREADS) \
		ctest --output-on-failure -L stress

# Builds the libFuzzer targets with clang into build-fuzz and runs each for
# FUZZ_SECONDS; any finding fails (it is left in build-fuzz/findings).
FUZZ_SECONDS ?= 300
fuzz:
	@VANTROC_WITH_CLANG=1 bash scripts/install-deps
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DVANTROC_FUZZ=ON -DVANTROC_TESTS=OFF \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS)
	bash scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

BENCH_BUILD = build-bench$(VARIANT)
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DVANTROC_BENCH=ON -DVANTROC_TESTS=OFF $(CMAKE_FLAGS) $(COMPILER_FLAG)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target vantroc-bench vantroc-tool
	$(BENCH_BUILD)/vantroc-bench
	$(BENCH_BUILD)/vantroc-tool bench

# Plants each fault of scripts/mutations.tsv in turn and runs the suite
# against it, in a non-LTO build of its own (build-mutate); about half an hour
# on two cores. MUTATE picks modules or table lines: make mutate MUTATE="search 40-45".
mutate: deps
	bash scripts/mutate -j $(JOBS) $(MUTATE)

install: build
	cmake --install $(BUILD)

# The Debian package vantroc_<version>_amd64.deb in build-deb: the portable
# Release build (x86-64-v2), with clang++ as make install has it, packed by
# CPack. deb-test installs it on this machine, drives it and removes it again
# (scripts/test-deb; as root).
DEB_BUILD = build-deb
deb:
	@VANTROC_WITH_CLANG=1 VANTROC_WITH_DEB=1 bash scripts/install-deps
	cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DVANTROC_PORTABLE=ON -DVANTROC_TESTS=OFF \
		-DVANTROC_DEB=ON $(COMPILER_FLAG)
	cmake --build $(DEB_BUILD) -j $(JOBS)
	rm -f $(DEB_BUILD)/vantroc_*.deb
	cd $(DEB_BUILD) && cpack -G DEB

deb-test: deb
	bash scripts/test-deb $(DEB_BUILD)/vantroc_*_amd64.deb

# make windows cross-builds build-windows/vantroc.exe for 64-bit Windows with
# Debian's clang and lld on MinGW-w64's runtime (GCC's, with POSIX threads:
# packaging/mingw-w64-clang.cmake), on the standard library's backend, for
# x86-64-v2 as the Debian package, linked statically: no DLL beside it.
# WINDOWS_COMPILER=gcc builds with MinGW-w64's GCC instead, into
# build-windows-gcc (packaging/mingw-w64.cmake).
WINDOWS_COMPILER ?= clang
ifeq ($(WINDOWS_COMPILER),gcc)
WINDOWS_BUILD = build-windows-gcc
WINDOWS_TOOLCHAIN = packaging/mingw-w64.cmake
else
WINDOWS_BUILD = build-windows
WINDOWS_TOOLCHAIN = packaging/mingw-w64-clang.cmake
endif
windows:
	@VANTROC_WITH_WINDOWS=1 VANTROC_ENGINE_ONLY=1 bash scripts/install-deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
		-DVANTROC_PORTABLE=ON -DVANTROC_TESTS=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target vantroc

# make arm64 cross-builds build-arm64/vantroc and vantroc-tool for 64-bit ARM
# Linux with Debian's cross compiler (packaging/aarch64-linux-gnu.cmake), on
# the standard library's backend (no GLib for ARM on this machine), with the
# compiler's ARMv8-A baseline. make arm64-check runs them under qemu-aarch64
# (CI runs it, a few minutes; scripts/arm64-check): the bench against the
# head commit's count and the protocol table of tests/uci/test_platform.cpp.
ARM64_BUILD = build-arm64
arm64:
	@VANTROC_WITH_ARM64=1 VANTROC_ENGINE_ONLY=1 bash scripts/install-deps
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=packaging/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
		-DVANTROC_PORTABLE=ON -DVANTROC_PLATFORM=std -DVANTROC_TESTS=OFF
	cmake --build $(ARM64_BUILD) -j $(JOBS) --target vantroc vantroc-tool

arm64-check: arm64 build
	bash scripts/arm64-check $(ARM64_BUILD) $(BUILD)

# The executable under Wine (CI runs it): the handshake, the bench, the
# protocol table of tests/uci/test_platform.cpp and a 10-game match against
# the Linux build (scripts/windows-check, a few minutes).
windows-check: windows build
	@VANTROC_WITH_WINE=1 VANTROC_WITH_NODE=1 bash scripts/install-deps
	bash scripts/windows-check $(WINDOWS_BUILD) $(BUILD)

# make wasm builds the engine as WebAssembly with threads into build-wasm
# with Emscripten (em++, installed by install-deps with VANTROC_WITH_WASM=1),
# from the same sources as make EXE= but on the web backend of the system
# interface (src/system/platform_web.cpp): vantroc.js (the loader, a UCI
# engine under Node and the script of a Web Worker in a page),
# vantroc.worker.js (the loader of its threads) and vantroc.wasm, then the
# npm package's files (web/package) and its tarball vantroc-VERSION.tgz.
# Emscripten's optimiser needs Debian's node-acorn, found through NODE_PATH.
WASM_BUILD = build-wasm
WASM_SOURCES := $(call engine_sources,web)
WASM_OBJECTS := $(patsubst src/%.cpp,$(WASM_BUILD)/obj/%.o,$(WASM_SOURCES))
WASM_CXXFLAGS := -std=c++20 -O3 -DNDEBUG -pthread -flto -Wall -Wextra -Wshadow \
	$(foreach module,$(ENGINE_MODULES),-Isrc/$(module)) -DVANTROC_VERSION='"$(VANTROC_VERSION)"'
# The program's main() on a thread of its own, two threads (the main loop's
# and the search's) made before it starts, 8 MiB stacks as a Linux thread
# has, and memory that grows with the Hash option up to 2 GiB.
WASM_LDFLAGS := -O3 -pthread -flto -sPROXY_TO_PTHREAD=1 -sEXIT_RUNTIME=1 -sPTHREAD_POOL_SIZE=2 \
	-sDEFAULT_PTHREAD_STACK_SIZE=8MB -sINITIAL_MEMORY=160MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB \
	-sENVIRONMENT=web,worker,node -sEXPORTED_FUNCTIONS=_main,_platform_web_input \
	-sEXPORTED_RUNTIME_METHODS=ccall --pre-js web/engine-pre.js -Wno-pthreads-mem-growth
WASM_ENV := NODE_PATH=/usr/share/nodejs

wasm:
	@VANTROC_WITH_WASM=1 VANTROC_ENGINE_ONLY=1 bash scripts/install-deps
	$(WASM_ENV) $(MAKE) --no-print-directory -j $(JOBS) $(WASM_BUILD)/vantroc.js
	bash scripts/wasm-package $(WASM_BUILD) $(VANTROC_VERSION)

$(WASM_BUILD)/vantroc.js: $(WASM_OBJECTS) web/engine-pre.js
	em++ $(WASM_LDFLAGS) $(WASM_OBJECTS) -o $@

$(WASM_BUILD)/obj/%.o: src/%.cpp
	@mkdir -p $(@D)
	em++ $(WASM_CXXFLAGS) -MMD -MP -c $< -o $@

-include $(WASM_OBJECTS:.o=.d)

# The WebAssembly build under Node (CI runs it): the handshake, the bench,
# the protocol table of tests/uci/test_platform.cpp through node vantroc.js,
# a 10-game match against the Linux build and the npm package installed and
# played through (scripts/wasm-check, a few minutes).
wasm-check: wasm build
	bash scripts/wasm-check $(WASM_BUILD) $(BUILD)

# make web serves the page to play and analyse (web/page) on
# http://127.0.0.1:WEB_PORT/ with the headers of cross-origin isolation that
# the engine's threads need (web/serve.mjs), its npm packages from
# build-web. web-check drives it in headless Chromium (CI runs it, about two
# minutes): tests/web/page-test.mjs.
WEB_BUILD = build-web
WEB_PORT ?= 8360
web: wasm
	@VANTROC_WITH_WEB=1 VANTROC_ENGINE_ONLY=1 bash scripts/install-deps
	node web/serve.mjs $(WASM_BUILD) $(WEB_BUILD)/node_modules $(WEB_PORT)

web-check: wasm build
	@VANTROC_WITH_WEB=1 VANTROC_WITH_CHROMIUM=1 bash scripts/install-deps
	node tests/web/page-test.mjs $(WASM_BUILD) $(WEB_BUILD)/node_modules $(BUILD)/vantroc

# The Debian package and the Windows executable in build-release, with the
# licence (COPYING) beside them and their SHA-256 sums in SHA256SUMS.
RELEASE_DIR = build-release
release: deb windows
	rm -rf $(RELEASE_DIR)
	mkdir -p $(RELEASE_DIR)
	cp $(DEB_BUILD)/vantroc_*_amd64.deb $(RELEASE_DIR)/
	cp $(WINDOWS_BUILD)/vantroc.exe $(RELEASE_DIR)/vantroc_$(VANTROC_VERSION)_windows_x86-64.exe
	cp COPYING $(RELEASE_DIR)/
	cd $(RELEASE_DIR) && sha256sum vantroc_* COPYING > SHA256SUMS && cat SHA256SUMS

# The house style: make format rewrites the C++ sources by .clang-format,
# make format-check fails when one of them differs (CI runs it).
format:
	@VANTROC_WITH_STYLE=1 bash scripts/install-deps
	bash scripts/format

format-check:
	@VANTROC_WITH_STYLE=1 bash scripts/install-deps
	bash scripts/format --check

# clang-tidy by .clang-tidy over every source, on JOBS cores; it configures
# build-tidy with clang++ for the compile commands and builds nothing. Any
# finding fails (CI runs it).
tidy:
	@VANTROC_WITH_CLANG=1 VANTROC_WITH_STYLE=1 bash scripts/install-deps
	JOBS=$(JOBS) bash scripts/tidy build-tidy

# Every build folder, of every variant, except build-fuzz, whose corpus each
# fuzz run goes on from.
clean:
	rm -rf build $(filter-out build-fuzz,$(wildcard build-*))
