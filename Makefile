# One-word commands; every one goes through scripts/setup first, so a fresh Debian 12
# machine needs nothing else.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DTL_WERROR=ON
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SOAK_MINUTES ?= 3
SOAK_SEED ?= 1

PREFIX ?= /usr/local

.PHONY: setup configure build test test-asan play demo bot bench install fuzz soak clean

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

# Each fuzz target (scenario scripts, command line, settings file) for FUZZ_SECONDS.
fuzz: setup
	@./scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Random play for SOAK_MINUTES under the address and undefined-behaviour sanitizers.
soak: setup
	@cmake -S . -B $(ASAN_BUILD) -G Ninja $(CMAKE_FLAGS) -DTL_SANITIZE=ON -DTL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target timberline
	@SDL_AUDIODRIVER=dummy ./$(ASAN_BUILD)/timberline soak --minutes $(SOAK_MINUTES) --seed $(SOAK_SEED) \
		--data-dir $(ASAN_BUILD)/soak-data --fresh

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
