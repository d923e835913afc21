# Two entry points for people: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: run test test-release deps build package bench fuzz leakcheck clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD)

run: build
	@scripts/run.sh $(BUILD)/app/quorvel-search

test: build
	@scripts/test.sh $(BUILD)

# Every test again inside a root of another Debian release (RELEASE=12 or 13), made and kept by
# scripts/release-root.sh; needs root.
RELEASE ?= 13
test-release:
	@scripts/release-root.sh $(RELEASE) make test BUILD=build-debian-$(RELEASE) CMAKE_FLAGS="$(CMAKE_FLAGS)"

# The Debian package, from the same build; prints its path.
package: build
	@scripts/package.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

fuzz: deps
	@scripts/fuzz.sh

# The window program from start to close under Valgrind; takes two to four minutes.
leakcheck: build
	@tests/leak/leak_check.sh $(BUILD)/app/quorvel-search $(BUILD)/tests/gui/x_window_tool

clean:
	rm -rf $(BUILD) build-*
