# One-word commands; every one goes through scripts/setup first, so a fresh Debian 12
# machine needs nothing else.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DTL_WERROR=ON
BENCH_BUILD ?= build-bench

PREFIX ?= /usr/local

.PHONY: setup configure build test test-asan play demo bot bench install clean

setup:
	@./scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DTL_BENCH=OFF > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

test-asan: setup
	@cmake -S . -B $(ASAN_BUILD) -G Ninja $(CMAKE_FLAGS) -DTL_SANITIZE=ON -DTL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

play: build
	@./$(BUILD)/timberline play

demo: build
	@./$(BUILD)/timberline run tests/scenarios/demo_splash_to_menu.tls --data-dir $(BUILD)/demo-data --fresh -v

bot: build
	@./$(BUILD)/timberline bot --data-dir $(BUILD)/bot-data --fresh

bench: setup
	@cmake -S . -B $(BENCH_BUILD) -G Ninja $(CMAKE_FLAGS) -DTL_BENCH=ON > /dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS)
	@./scripts/bench $(BENCH_BUILD)

# The program, its fonts, a desktop entry and its icon under $(PREFIX) (DESTDIR is honoured).
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD)
