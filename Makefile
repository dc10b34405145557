# make        builds dist/Quorvale.exe
# make run    installs what is missing, builds, and starts the clock under Wine
# make test   installs what is missing, builds, and runs every test headless
# make test-wine10  (as root) builds, and runs the Windows half of the suite headless under
#             Debian 13's Wine 10, in a Debian 13 root made once under build/
# make bench  installs what is missing, builds, measures the clock against bare programs under
#             Wine and writes the table to docs/PERFORMANCE.md
# make soak   the long run (not part of make test): a storm of 50000 posted messages, then the
#             clock for SOAK_MINUTES (30) under Xvfb and Wine; writes docs/RELIABILITY.md
SHELL := /bin/bash
Jobs := $(shell nproc)
Win32 := build/win32
Native := build/native
Sanitize := build/sanitize
Configure := cmake --log-level=WARNING
BenchPrefix := build/wine-bench

.PHONY: all deps run win32 test test-wine10 screenshot lint clean bench soak

all: deps
	$(Configure) -S . -B $(Win32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DQUORVALE_TEST_PREFIX=win32.
	cmake --build $(Win32) --target Quorvale -j $(Jobs)

deps:
	@scripts/install-deps.sh

run: all
	scripts/run.sh

# The whole Windows tree: the program, the test programs and the benchmark's.
win32: all
	cmake --build $(Win32) -j $(Jobs)

test: win32
	$(Configure) -S . -B $(Native) -DQUORVALE_TEST_PREFIX=native.
	$(Configure) -S . -B $(Sanitize) -DQUORVALE_TEST_PREFIX=sanitize. -DQUORVALE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(Native) -j $(Jobs)
	cmake --build $(Sanitize) -j $(Jobs)
	@printf 'subdirs("%s")\n' $(abspath $(Native) $(Sanitize) $(Win32)) > build/CTestTestfile.cmake
	scripts/headless.sh $(abspath build/wine-test) ctest --test-dir build --output-on-failure -j $(Jobs)

# WINE10_ROOT and WINE10_MIRROR given on the command line reach the script.
test-wine10: win32
	scripts/test-wine10.sh

bench: all
	cmake --build $(Win32) --target QuorvaleBenchPrograms -j $(Jobs)
	scripts/headless.sh $(abspath $(BenchPrefix)) /usr/bin/python3 bench/RunBench.py --programs $(Win32)/bench \
		--exe dist/Quorvale.exe --output docs/PERFORMANCE.md --command "make bench" --raw $(Win32)/bench/runs.json

# SOAK_MINUTES, SOAK_STORM_MESSAGES, SOAK_BUILD and SOAK_PREFIX given on the command line reach
# the script; its build and Wine prefix are its own (build/soak, build/soak-wine).
soak: deps
	scripts/soak.sh

screenshot: all
	scripts/screenshot.sh docs/screenshot.png

lint: deps
	scripts/lint.sh

clean:
	rm -rf build dist
