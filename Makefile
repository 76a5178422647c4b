# The two commands: `make serve` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
PORT       ?= 8080
JOBS       ?= $(shell nproc 2>/dev/null || echo 4)
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzzing harness runs: `make fuzz` (the short runs of
# `make test` take FUZZ_TEST_SECONDS).
FUZZ_SECONDS      ?= 300
FUZZ_TEST_SECONDS ?= 30

.PHONY: all build serve test bench clean package format
.PHONY: fuzz fuzz-build
# make serve MODE=cgi|fastcgi|balanced
MODE       ?= cgi

all: build

build:
	scripts/install-deps.sh serve
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

# The shell makes way for serve.sh (exec), so that the SIGTERM that make
# passes on reaches it; make's own process id lets it see a SIGINT too.
serve: build
	exec env MODE=$(MODE) HELLO_SERVE_STOP_WITH=$$PPID scripts/serve.sh $(BUILD) $(PORT)

# The release build runs everything, the tests through lighttpd, the load
# test and real clients included; the sanitizer build runs all but those;
# then each fuzzing harness runs for FUZZ_TEST_SECONDS, side by side. Every
# build treats a compiler warning as an error, the optimised Release build
# of the programs included (the optimiser finds warnings of its own).
test:
	scripts/install-deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELLO_WERROR=ON
	cmake --build $(BUILD) -j$(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELLO_SANITIZE=ON -DHELLO_WERROR=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DHELLO_WERROR=ON -DBUILD_TESTING=OFF
	cmake --build $(RELEASE_BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS) -LE 'clients|load'
	$(MAKE) fuzz-build
	cd $(FUZZ_BUILD) && FUZZ_SECONDS=$(FUZZ_TEST_SECONDS) ctest --output-on-failure -j5 -L fuzz

bench: build
	scripts/bench.sh $(BUILD)
	scripts/bench-memory.sh $(BUILD)
	scripts/bench-load.sh $(BUILD)
	scripts/bench-throughput.sh $(BUILD)
	scripts/bench-fastcgi-instructions.sh $(BUILD)
	scripts/bench-interop.sh $(BUILD)
	scripts/bench-interop-items.sh $(BUILD)

# The fuzzing harnesses, built by clang with libFuzzer and the sanitizers.
fuzz-build:
	scripts/install-deps.sh test
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELLO_FUZZ=ON -DHELLO_WERROR=ON
	cmake --build $(FUZZ_BUILD) -j$(JOBS)

fuzz: fuzz-build
	cd $(FUZZ_BUILD) && FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --output-on-failure -j5 -L fuzz

# Lays out the C++ sources as .clang-format says.
format:
	scripts/install-deps.sh format
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(FUZZ_BUILD)

# The Debian package of the release build (CPack), in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB
