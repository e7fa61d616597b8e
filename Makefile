# Somarel: one command installs, builds and starts the program (make run);
# one installs, builds and runs every test (make test: the whole suite, then
# the C++ tests again under the sanitizers, make sanitize); one photographs
# the real window for the README (make screenshots).
BUILD ?= build
SANITIZE_BUILD ?= $(BUILD)-sanitize
JOBS ?= $(shell nproc)
# The CI build (CI set in the environment) treats warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all deps build run test sanitize screenshots bench fuzz clean

all: build

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOMAREL_WERROR=$(WERROR)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run.sh $(BUILD)

# The C++ tests once more under the sanitizers, in a build folder of their own.
SANITIZE_RUN = JOBS=$(JOBS) bash scripts/sanitize.sh $(SANITIZE_BUILD) $(WERROR)

test: build
	bash scripts/test.sh $(BUILD)
	$(SANITIZE_RUN)

sanitize: deps
	$(SANITIZE_RUN)

screenshots: build
	SOMAREL_BUILD_DIR="$(abspath $(BUILD))" node scripts/screenshots.mjs docs/screenshots

bench: build
	bash scripts/bench.sh $(BUILD)

fuzz: deps
	bash fuzz/run.sh

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
