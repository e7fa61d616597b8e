# Somarel: one command installs, builds and starts the program (make run);
# one installs, builds and runs every test (make test).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test bench fuzz clean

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

bench: build
	bash scripts/bench.sh $(BUILD)

fuzz: deps
	bash fuzz/run.sh

clean:
	rm -rf $(BUILD)
