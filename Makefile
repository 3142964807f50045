# The two entry points: `make run` and `make test`. Everything they need is
# installed and built on the way (scripts/deps.sh), then reused.
BUILD      ?= build
DEPS_CACHE ?= /var/cache/qvsetup-deps
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
BENCH_RUNS ?= 3
BENCH_PAYLOADS ?= small,large
BENCH_SPLIT ?= 1

export DEPS_CACHE

.PHONY: all deps build test run run-earlier installer bench bench-crypto robustness clean

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake \
	      -DDEPS_CACHE=$(DEPS_CACHE) $(CMAKE_ARGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j$(JOBS)

# A test program that fails is run once more before it counts as failed:
# under heavy parallel load Wine has been seen to crash a process at exit,
# after all its tests had passed. A real failure fails twice.
test: build
	cd $(BUILD) && ctest -j$(JOBS) --output-on-failure --timeout 600 --repeat until-pass:2

run: build
	@ORIG_DISPLAY=$(DISPLAY) bash scripts/run.sh $(BUILD)

# The earlier installer (KRVA_Install_Package.exe) with its own package.
run-earlier: build
	@ORIG_DISPLAY=$(DISPLAY) bash scripts/run-earlier.sh $(BUILD)

# make installer PACKAGE=<folder> OUT=<file.exe>
installer: build
	@bash scripts/installer.sh $(BUILD) "$(PACKAGE)" "$(OUT)"

# make bench [BENCH_RUNS=3] [BENCH_PAYLOADS=small,large[,huge]] [BENCH_SPLIT=1]: install
# timings under Wine, and where our installer's time goes
bench: build
	@BENCH_RUNS=$(BENCH_RUNS) BENCH_PAYLOADS=$(BENCH_PAYLOADS) BENCH_SPLIT=$(BENCH_SPLIT) bash bench/run.sh $(BUILD)

# make bench-crypto [BENCH_CRYPTO_ARGS="--only SM4 --runs 21"]: the library's
# cryptography against OpenSSL in the same process, under Wine
bench-crypto: build
	@BENCH_CRYPTO_ARGS="$(BENCH_CRYPTO_ARGS)" bash bench/crypto/run.sh $(BUILD)

# make robustness [ROBUSTNESS_RANDOM=20000] [ROBUSTNESS_SEED=...]: the
# parsers of outside bytes fed many more mutants than make test gives them
robustness: build
	@bash scripts/robustness.sh $(BUILD)

clean:
	rm -rf $(BUILD)
