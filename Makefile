# make        builds dist/Quorvale.exe (installs only the cross-compiler, CMake and python3)
# make run    installs what running needs (that, Wine and, without a display, Xvfb), builds,
#             and starts the clock under Wine; Ctrl+C stops it
# make test   installs what is missing, builds, makes the release (make dist), and runs every
#             test headless
# make dist   builds the release: dist/Quorvale.exe, the archive CPack makes of it and its
#             documents (dist/Quorvale-<version>-win32.zip) and dist/SHA256SUMS of both
# make reproduce  makes the release here, again from a fresh clone of the commit at another
#             path (other TZ, LC_ALL and umask) and from a source archive of it, and fails unless
#             all have the same bytes; checks the builds of sources without the commit's time
# make test-debian13  (as root) make test in a Debian 13 root made once under build/: the whole
#             suite with Debian 13's compilers, clang-format, cppcheck and Wine 10; its build/ and
#             dist/ are its own (build/debian13/build, build/debian13/dist)
# make bench  installs what is missing, builds, measures the clock against bare programs under
#             Wine and writes the table to docs/PERFORMANCE.md
# make soak   the long run (not part of make test): a storm of 50000 posted messages, then the
#             clock for SOAK_MINUTES (30) under Xvfb and Wine; writes docs/RELIABILITY.md
# make faults  (not part of make test) makes each fault of tests/faults/FaultTable.txt in a scratch
#             tree and fails unless the outside tests catch it (FAULTS, FAULT_RUNS: scripts/faults.py)
SHELL := /bin/bash
# Quiet builds: no directories entered (the makes of cmake --build inherit this), and a configure
# prints its warnings and errors but keeps its banner and progress in build/configure-PRESET.log.
MAKEFLAGS += --no-print-directory
ConfigureCommand = cmake --preset $(1) --log-level=WARNING $(2) >build/configure-$(1).log || { cat build/configure-$(1).log; exit 1; }
Configure = @echo "cmake --preset $(1) --log-level=WARNING $(2) >build/configure-$(1).log"; mkdir -p build; $(call ConfigureCommand,$(1),$(2))
Jobs := $(shell nproc)
BenchPrefix := build/wine-bench
# The interpreter that the Windows configuration found.
Python = $(shell sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' build/win32/CMakeCache.txt)

.PHONY: all deps program-deps run-deps headless-deps configure-win32 run win32 dist reproduce test test-debian13 screenshot lint clean bench soak faults
# The targets share build trees: one at a time, even under make -j.
.NOTPARALLEL:

# The three configurations and their builds are CMake presets (CMakePresets.json); the
# native tree's ctest runs the tests of all three. The win32 tree configures its tests only
# when asked to (BUILD_TESTING: by the targets that build them), and keeps them configured
# after. It is configured once per make, whichever of its targets are made.
Win32Testing := $(if $(filter test win32 bench,$(MAKECMDGOALS)),-DBUILD_TESTING=ON)
# The prefix of the test desktops: build/wine-test-1 to -N (scripts/headless.sh --desktops).
TestPrefix := $(abspath build/wine-test)
# Tests at once: twice the cores, since the desktop tests mostly wait for the clock (on 2 cores
# with 2 desktops, ctest took 64 s with -j 4 and 72 s with -j 2).
TestJobs := $(shell echo $$((2 * $(Jobs))))

all: program-deps configure-win32
	cmake --build --preset program -j $(Jobs)

configure-win32:
	$(call Configure,win32,$(Win32Testing))

# What each command needs (scripts/install-deps.sh): everything, the program's build, running
# it, running it on a display of its own.
deps:
	@scripts/install-deps.sh

program-deps:
	@scripts/install-deps.sh program

run-deps:
	@scripts/install-deps.sh run

headless-deps:
	@scripts/install-deps.sh headless

# The build's lines go to build/make.log, shown when it fails, so that the clock's come first.
run: run-deps
	@echo "run: building dist/Quorvale.exe (make; its output: build/make.log)"
	@mkdir -p build; $(MAKE) all >build/make.log 2>&1 || { cat build/make.log; exit 1; }
	@scripts/run.sh

# The whole Windows tree: the program, the test programs and the benchmark's.
win32: deps configure-win32
	cmake --build --preset win32 -j $(Jobs)

dist: all
	cmake --build --preset release

reproduce: deps
	scripts/reproduce.sh

# The three trees are configured and built side by side, and beside them the test desktops'
# prefixes are made where they are missing; the release tests read what make dist writes.
test: deps configure-win32
	@scripts/side-by-side.sh '$(call ConfigureCommand,sanitize)' '$(call ConfigureCommand,native)'
	@scripts/side-by-side.sh 'cmake --build --preset win32 -j $(Jobs) && cmake --build --preset release' \
		'cmake --build --preset sanitize -j $(Jobs)' 'cmake --build --preset native -j $(Jobs)' \
		'scripts/headless.sh --desktop-prefixes $(TestPrefix)'
	scripts/headless.sh --desktops $(TestPrefix) ctest --preset all -j $(TestJobs)

# DEBIAN13_ROOT and DEBIAN13_MIRROR given on the command line reach the script, which builds
# everything in the root.
test-debian13:
	scripts/test-debian13.sh

bench: deps configure-win32
	cmake --build --preset win32 --target Quorvale QuorvaleBenchPrograms -j $(Jobs)
	scripts/headless.sh $(abspath $(BenchPrefix)) $(Python) bench/RunBench.py --programs build/win32/bench \
		--exe dist/Quorvale.exe --output docs/PERFORMANCE.md --command "make bench" --raw build/win32/bench/runs.json

# SOAK_MINUTES, SOAK_STORM_MESSAGES, SOAK_BUILD and SOAK_PREFIX given on the command line reach
# the script; its build and Wine prefix are its own (build/soak, build/soak-wine).
soak: deps
	scripts/soak.sh

faults: deps
	scripts/faults.py

screenshot: headless-deps all
	scripts/screenshot.sh docs/screenshot.png

lint: deps
	scripts/lint.sh

clean:
	rm -rf build dist
