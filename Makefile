# The two commands: `make serve` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
PORT       ?= 8080
JOBS       ?= $(shell nproc 2>/dev/null || echo 4)
# make serve MODE=cgi|fastcgi|balanced
MODE       ?= cgi

.PHONY: all build serve test bench clean package

all: build

build:
	scripts/install-deps.sh serve
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

serve: build
	MODE=$(MODE) scripts/serve.sh $(BUILD) $(PORT)

# The release build runs everything, the tests through lighttpd and real
# clients included; the sanitizer build runs all but those.
test:
	scripts/install-deps.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHELLO_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS) -LE clients

bench: build
	scripts/bench.sh $(BUILD)
	scripts/bench-throughput.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# The Debian package of the release build (CPack), in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB
