# Somarel: one command installs, builds and starts the program (make run);
# one installs, builds and runs every test (make test); one photographs the
# real window for the README (make screenshots).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test screenshots bench fuzz clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run.sh $(BUILD)

test: build
	bash scripts/test.sh $(BUILD)

screenshots: build
	SOMAREL_BUILD_DIR="$(abspath $(BUILD))" node scripts/screenshots.mjs docs/screenshots

bench: build
	bash scripts/bench.sh $(BUILD)

fuzz: deps
	bash fuzz/run.sh

clean:
	rm -rf $(BUILD)
