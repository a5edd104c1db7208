# Lunetra: `make run` to start it, `make test` to build and run every test.
# Both install the build packages they need first (quickly skipped when present).

JOBS ?= $(shell nproc)
BUILD_TEST := build/test
BUILD_RELEASE := build/release

.PHONY: all deps build run test bench demo fuzz windows-kit windows package-windows test-windows \
	fresh-check format clean install package

all: build

deps:
	@bash tools/install-deps.sh

# The build trees are CMakePresets.json's: `cmake --preset release` and so on work as well.
$(BUILD_RELEASE)/build.ninja: | deps
	cmake --preset release

# The test build compiles the benchmarks too (with warnings as errors), so that they cannot rot;
# only `make bench` runs them, optimised.
$(BUILD_TEST)/build.ninja: | deps
	cmake --preset test

build: deps $(BUILD_RELEASE)/build.ninja
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target lunetra

run: build
	$(BUILD_RELEASE)/bin/lunetra

# Installs into PREFIX (default /usr/local), under DESTDIR when that is set.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_RELEASE) --prefix $(PREFIX)

# The Debian package, build/release/lunetra_<version>_amd64.deb.
package: build
	cmake --build $(BUILD_RELEASE) -j $(JOBS)
	cd $(BUILD_RELEASE) && cpack -G DEB

test: deps $(BUILD_TEST)/build.ninja
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps $(BUILD_RELEASE)/build.ninja
	@bash tools/install-deps.sh share
	cmake --build $(BUILD_RELEASE) -j $(JOBS)
	bash bench/run.sh $(BUILD_RELEASE)

demo: deps $(BUILD_RELEASE)/build.ninja
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target lunetra lunetra_demo_photos
	bash tools/demo.sh $(BUILD_RELEASE)/bin/lunetra $(BUILD_RELEASE)/tools/lunetra_demo_photos

fuzz:
	@bash tools/install-deps.sh fuzz
	cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS) --target fuzz_ini_file fuzz_picture write_picture_seeds
	bash fuzz/run.sh build/fuzz

# Windows, cross-built with mingw-w64 against a Qt kit built once per machine (outside the
# checkout; the first build takes a while): the kit alone, the program folder build/windows/Lunetra,
# its zip and installer, and all of it tested under wine.
windows-kit:
	@bash tools/install-deps.sh windows
	bash tools/windows-kit.sh

windows:
	@bash tools/install-deps.sh windows
	bash tools/windows-build.sh

package-windows: windows
	bash tools/windows-package.sh

test-windows:
	@bash tools/install-deps.sh windows
	bash tools/test-windows.sh

# The README's two commands in a brand-new Debian 12 root (as root; see tools/fresh-check.sh).
fresh-check:
	bash tools/fresh-check.sh

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
