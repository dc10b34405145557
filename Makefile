# make        builds dist/Quorvale.exe
# make run    installs what is missing, builds, and starts the clock under Wine
# make test   installs what is missing, builds, and runs every test headless
SHELL := /bin/bash
Jobs := $(shell nproc)
Win32 := build/win32
Native := build/native
Sanitize := build/sanitize
Configure := cmake --log-level=WARNING

.PHONY: all deps run test screenshot lint clean

all: deps
	$(Configure) -S . -B $(Win32) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DQUORVALE_TEST_PREFIX=win32.
	cmake --build $(Win32) --target Quorvale -j $(Jobs)

deps:
	@scripts/install-deps.sh

run: all
	scripts/run.sh

test: all
	$(Configure) -S . -B $(Native) -DQUORVALE_TEST_PREFIX=native.
	$(Configure) -S . -B $(Sanitize) -DQUORVALE_TEST_PREFIX=sanitize. -DQUORVALE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(Native) -j $(Jobs)
	cmake --build $(Sanitize) -j $(Jobs)
	cmake --build $(Win32) -j $(Jobs)
	@printf 'subdirs("%s")\n' $(abspath $(Native) $(Sanitize) $(Win32)) > build/CTestTestfile.cmake
	scripts/headless.sh $(abspath build/wine-test) ctest --test-dir build --output-on-failure -j $(Jobs)

screenshot: all
	scripts/screenshot.sh docs/screenshot.png

lint: deps
	scripts/lint.sh

clean:
	rm -rf build dist
