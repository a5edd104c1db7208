# Lunetra: `make run` to start it, `make test` to build and run every test.
# Both install the build packages they need first (quickly skipped when present).

JOBS ?= $(shell nproc)
BUILD_TEST := build/test
BUILD_RELEASE := build/release
CMAKE_GENERATOR := -G Ninja

.PHONY: all deps build run test bench demo fuzz test-windows fresh-check format clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD_RELEASE)/build.ninja: | deps
	cmake -S . -B $(BUILD_RELEASE) $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Release -DLUNETRA_TESTS=OFF -DLUNETRA_BENCH=ON

# The test build compiles the benchmarks too (with warnings as errors), so that they cannot rot;
# only `make bench` runs them, optimised.
$(BUILD_TEST)/build.ninja: | deps
	cmake -S . -B $(BUILD_TEST) $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DLUNETRA_WERROR=ON -DLUNETRA_SANITIZE=ON -DLUNETRA_BENCH=ON

build: deps $(BUILD_RELEASE)/build.ninja
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target lunetra

run: build
	$(BUILD_RELEASE)/bin/lunetra

test: deps $(BUILD_TEST)/build.ninja
	cmake --build $(BUILD_TEST) -j $(JOBS)
	cd $(BUILD_TEST) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps $(BUILD_RELEASE)/build.ninja
	cmake --build $(BUILD_RELEASE) -j $(JOBS)
	bash bench/run.sh $(BUILD_RELEASE)

demo: deps $(BUILD_RELEASE)/build.ninja
	cmake --build $(BUILD_RELEASE) -j $(JOBS) --target lunetra lunetra_demo_photos
	bash tools/demo.sh $(BUILD_RELEASE)/bin/lunetra $(BUILD_RELEASE)/tools/lunetra_demo_photos

fuzz:
	@bash tools/install-deps.sh fuzz
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNETRA_CORE_ONLY=ON -DLUNETRA_TESTS=OFF -DLUNETRA_FUZZ=ON
	cmake --build build/fuzz -j $(JOBS)
	bash fuzz/run.sh build/fuzz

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
