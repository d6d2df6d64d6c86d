# Thin wrapper over CMake. Every build lives under build/.
JOBS        ?= $(shell nproc)
GENERATOR   ?= Ninja
CMAKE_FLAGS ?=
FUZZ_RUNS   ?= 20000
# Each run of fuzz-limit reads and writes records of a whole MiB.
FUZZ_LIMIT_RUNS ?= 600
FUZZ_SECONDS ?= 60
# make build and make run need only what building and playing need; the
# other targets install the tools of the tests, benchmarks and package too.
RUN_DEPS_STAMP := build/.deps-run-ok
DEPS_STAMP  := build/.deps-ok

# Warnings are errors in every build made here; a plain cmake build leaves them warnings.
configure = cmake -S . -B build/$(1) -G $(GENERATOR) -DRUXEL_WERROR=ON $(CMAKE_FLAGS) $(2) >/dev/null
ctest     = ctest --test-dir build/$(1) --output-on-failure -j $(JOBS) --timeout 300

.PHONY: all deps run-deps build run test test-plain test-asan test-tsan test-fuzz bench fuzz package clean web serve-web bench-web

all: build

deps: $(DEPS_STAMP)
$(DEPS_STAMP): scripts/install-deps
	@scripts/install-deps all
	@mkdir -p build && touch $@ $(RUN_DEPS_STAMP)

run-deps: $(RUN_DEPS_STAMP)
$(RUN_DEPS_STAMP): scripts/install-deps
	@scripts/install-deps run
	@mkdir -p build && touch $@

# make run and make bench carry the C++ runtime inside the game: it reaches its
# first window about 3 % sooner (no libstdc++ to load and bind). A distribution's
# build (and make package) keeps the shared one, so its updates reach the game.
build: run-deps
	$(call configure,release,-DCMAKE_BUILD_TYPE=Release -DRUXEL_TESTS=OFF -DRUXEL_STATIC_CXX_RUNTIME=ON)
	cmake --build build/release -j $(JOBS)

run: build
	build/release/src/ui/ruxel-ti-bopp

# The unit and window tests run three times: plain, ASan + UBSan, TSan; the
# sanitizer runs take the tests labelled unit (tests/CMakeLists.txt). The
# fuzz run goes first so that CTest's summary of the last run ends the output.
test: deps test-fuzz test-plain test-asan test-tsan

# The plain pass also runs the web page's test in headless Chromium.
test-plain: deps web
	$(call configure,plain,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUXEL_WEB_PAGE=$(CURDIR)/build/web)
	cmake --build build/plain -j $(JOBS)
	$(call ctest,plain)

test-asan: deps
	$(call configure,asan,-DCMAKE_BUILD_TYPE=Debug -DRUXEL_SANITIZE=address)
	cmake --build build/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(call ctest,asan) -L '^unit$$'

test-tsan: deps
	$(call configure,tsan,-DCMAKE_BUILD_TYPE=Debug -DRUXEL_SANITIZE=thread)
	cmake --build build/tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(call ctest,tsan) -L '^unit$$'

test-fuzz: deps
	$(call configure,fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRUXEL_TESTS=OFF -DRUXEL_FUZZ=ON)
	cmake --build build/fuzz -j $(JOBS)
	@for f in build/fuzz/fuzz/*/fuzz-*; do \
	  [ -x "$$f" ] || continue; \
	  seeds=fuzz/$$(basename $$(dirname $$f))/corpus; \
	  scratch=build/fuzz/corpus-$$(basename $$f); mkdir -p $$scratch; \
	  runs=$(FUZZ_RUNS); case $$f in *-limit) runs=$(FUZZ_LIMIT_RUNS);; esac; \
	  echo "fuzz: $$f, $$runs runs"; \
	  "$$f" -runs=$$runs -max_len=4096 -artifact_prefix=build/fuzz/ $$scratch "$$seeds" >build/fuzz/$$(basename $$f).log 2>&1 \
	    || { tail -n 60 build/fuzz/$$(basename $$f).log; exit 1; }; \
	done

fuzz: deps test-fuzz
	@for f in build/fuzz/fuzz/*/fuzz-*; do \
	  [ -x "$$f" ] || continue; \
	  mkdir -p build/fuzz/corpus-$$(basename $$f); \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -artifact_prefix=build/fuzz/ build/fuzz/corpus-$$(basename $$f) fuzz/$$(basename $$(dirname $$f))/corpus; \
	done

bench: deps
	$(call configure,bench,-DCMAKE_BUILD_TYPE=Release -DRUXEL_TESTS=OFF -DRUXEL_BENCH=ON -DRUXEL_STATIC_CXX_RUNTIME=ON)
	cmake --build build/bench -j $(JOBS)
	@for b in build/bench/bench/*/bench-*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; \
	done
	@if [ -x bench/run-display-bench ]; then bench/run-display-bench build/bench; fi

# The web page in headless Chromium (bench/web/bench_page.py).
bench-web: web
	/usr/bin/python3 bench/web/bench_page.py --page build/web --rules build/web-host/tools/board-rules

# The Debian package, built with Debian's own hardening flags (dpkg-buildflags),
# lands in build/ as ruxel-ti-bopp_<version>_<arch>.deb. Those flags choose the
# optimisation too: the Release type adds only -DNDEBUG, not its -O3, which
# would come after them and win. The C++ runtime stays shared.
deb_flags = $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1))
package: deps
	$(call configure,package,-DCMAKE_BUILD_TYPE=Release -DRUXEL_TESTS=OFF -DRUXEL_STATIC_CXX_RUNTIME=OFF \
	  -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
	  -DCMAKE_C_FLAGS="$(call deb_flags,CFLAGS) $(call deb_flags,CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(call deb_flags,CXXFLAGS) $(call deb_flags,CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(call deb_flags,LDFLAGS)")
	cmake --build build/package -j $(JOBS)
	rm -rf build/package/deb
	cd build/package && cpack -G DEB -B deb >/dev/null
	cp build/package/deb/*.deb build/
	@ls build/*.deb

# The web page, in build/web/: Emscripten builds the game; the programs that run
# at build time (resource packer, glyph baker) come from a native build first.
# Emscripten's JavaScript tools need Debian's node modules (acorn).
WEB_PORT ?= 8080
export NODE_PATH := $(if $(NODE_PATH),$(NODE_PATH):,)/usr/share/nodejs
web: deps
	$(call configure,web-host,-DCMAKE_BUILD_TYPE=Release -DRUXEL_TESTS=OFF)
	cmake --build build/web-host -j $(JOBS) --target pack-resources bake-glyphs icon-png board-rules
	emcmake cmake -S . -B build/web-cmake -G $(GENERATOR) -DRUXEL_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
	  -DRUXEL_HOST_TOOLS=$(CURDIR)/build/web-host/tools -DRUXEL_WEB_OUTPUT=$(CURDIR)/build/web >/dev/null
	cmake --build build/web-cmake -j $(JOBS)

serve-web: web
	web/serve.py --port $(WEB_PORT) build/web

clean:
	rm -rf build
