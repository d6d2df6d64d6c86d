# Thin wrapper over CMake. Every build lives under $(BUILD_DIR), build/ unless
# told otherwise: a Debian root that shares this clone builds in a folder of its
# own (scripts/debian-root, make test-trixie).
BUILD_DIR   ?= build
JOBS        ?= $(shell nproc)
GENERATOR   ?= Ninja
CMAKE_FLAGS ?=
FUZZ_RUNS   ?= 20000
# Each run of fuzz-limit reads and writes records of a whole MiB.
FUZZ_LIMIT_RUNS ?= 600
FUZZ_SECONDS ?= 60
# make build and make run need only what building and playing need; the
# other targets install the tools of the tests, benchmarks and package too.
RUN_DEPS_STAMP := $(BUILD_DIR)/.deps-run-ok
DEPS_STAMP  := $(BUILD_DIR)/.deps-ok

# Warnings are errors in every build made here; a plain cmake build leaves them warnings.
configure = cmake -S . -B $(BUILD_DIR)/$(1) -G $(GENERATOR) -DRUXEL_WERROR=ON $(CMAKE_FLAGS) $(2) >/dev/null
ctest     = ctest --test-dir $(BUILD_DIR)/$(1) --output-on-failure -j $(JOBS) --timeout 300

.PHONY: all deps run-deps build run test test-plain test-asan test-tsan test-fuzz bench fuzz package clean web serve-web bench-web \
        test-trixie test-testing tidy check-commits format check-format

all: build

deps: $(DEPS_STAMP)
$(DEPS_STAMP): scripts/install-deps
	@scripts/install-deps all
	@mkdir -p $(BUILD_DIR) && touch $@ $(RUN_DEPS_STAMP)

run-deps: $(RUN_DEPS_STAMP)
$(RUN_DEPS_STAMP): scripts/install-deps
	@scripts/install-deps run
	@mkdir -p $(BUILD_DIR) && touch $@

# make run and make bench carry the C++ runtime inside the game: it reaches its
# first window about 3 % sooner (no libstdc++ to load and bind). A distribution's
# build (and make package) keeps the shared one, so its updates reach the game.
build: run-deps
	$(call configure,release,-DCMAKE_BUILD_TYPE=Release -DRUXEL_TESTS=OFF -DRUXEL_STATIC_CXX_RUNTIME=ON)
	cmake --build $(BUILD_DIR)/release -j $(JOBS)

run: build
	$(BUILD_DIR)/release/src/ui/ruxel-ti-bopp

# The unit and window tests run three times: plain, ASan + UBSan, TSan; the
# sanitizer runs take the tests labelled unit (tests/CMakeLists.txt). The
# fuzz run and clang-tidy go first so that CTest's summary of the last run
# ends the output.
test: deps check-commits check-format test-fuzz tidy test-plain test-asan test-tsan

# The C and C++ files as .clang-format lays them out, checked with Debian
# 12's clang-format 14 only (scripts/check-format); make format rewrites them.
check-format:
	scripts/check-format

format:
	scripts/check-format --fix

# Every commit since the history recorded in scripts/commit-subject-bases
# has a subject of at most 72 characters; .githooks/commit-msg refuses a
# longer one as it is made.
check-commits:
	@scripts/check-commit-subjects

# clang-tidy over src/ through the compile database of a build of its own
# (scripts/tidy). It runs only where Debian 12's clang-tidy 14 is installed,
# and says so where it is not: another version finds other things. A file
# found clean is not checked again, in any clone, until it or what it
# includes changes.
tidy: deps
	$(call configure,tidy,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUXEL_TESTS=OFF)
	cmake --build $(BUILD_DIR)/tidy -j $(JOBS) --target platform_display_wayland
	scripts/tidy $(BUILD_DIR)/tidy $(JOBS)

# The plain pass also runs the web page's test in headless Chromium.
# TEST_LABELS, a CTest label expression, narrows it (-L).
TEST_LABELS ?=
test-plain: deps web
	$(call configure,plain,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRUXEL_WEB_PAGE=$(abspath $(BUILD_DIR))/web)
	cmake --build $(BUILD_DIR)/plain -j $(JOBS)
	$(call ctest,plain) $(if $(TEST_LABELS),-L '$(TEST_LABELS)')

# The unit and end-to-end suites (the web page's test among them) in a root of
# Debian 13 or of Debian testing, made and kept by scripts/debian-root under
# /var/cache/ruxel-ti-bopp/; each builds in a folder of its own under build/.
# CI runs test-trixie; testing moves too fast for CI, so test-testing is run by hand.
root_test = scripts/debian-root $(1) make BUILD_DIR=build/$(1) JOBS=$(JOBS) TEST_LABELS='unit|e2e' test-plain
test-trixie:
	$(call root_test,trixie)
test-testing:
	$(call root_test,testing)

test-asan: deps
	$(call configure,asan,-DCMAKE_BUILD_TYPE=Debug -DRUXEL_SANITIZE=address)
	cmake --build $(BUILD_DIR)/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(call ctest,asan) -L '^(unit|sanitize)$$'

test-tsan: deps
	$(call configure,tsan,-DCMAKE_BUILD_TYPE=Debug -DRUXEL_SANITIZE=thread)
	cmake --build $(BUILD_DIR)/tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 $(call ctest,tsan) -L '^unit$$'

test-fuzz: deps
	$(call configure,fuzz,-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DRUXEL_TESTS=OFF -DRUXEL_FUZZ=ON)
	cmake --build $(BUILD_DIR)/fuzz -j $(JOBS)
	@for f in $(BUILD_DIR)/fuzz/fuzz/*/fuzz-*; do \
	  [ -x "$$f" ] || continue; \
	  seeds=fuzz/$$(basename $$(dirname $$f))/corpus; \
	  scratch=$(BUILD_DIR)/fuzz/corpus-$$(basename $$f); mkdir -p $$scratch; \
	  runs=$(FUZZ_RUNS); case $$f in *-limit) runs=$(FUZZ_LIMIT_RUNS);; esac; \
	  echo "fuzz: $$f, $$runs runs"; \
	  "$$f" -runs=$$runs -max_len=4096 -artifact_prefix=$(BUILD_DIR)/fuzz/ $$scratch "$$seeds" >$(BUILD_DIR)/fuzz/$$(basename $$f).log 2>&1 \
	    || { tail -n 60 $(BUILD_DIR)/fuzz/$$(basename $$f).log; exit 1; }; \
	done

fuzz: deps test-fuzz
	@for f in $(BUILD_DIR)/fuzz/fuzz/*/fuzz-*; do \
	  [ -x "$$f" ] || continue; \
	  mkdir -p $(BUILD_DIR)/fuzz/corpus-$$(basename $$f); \
	  "$$f" -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -artifact_prefix=$(BUILD_DIR)/fuzz/ $(BUILD_DIR)/fuzz/corpus-$$(basename $$f) fuzz/$$(basename $$(dirname $$f))/corpus; \
	done

bench: deps
	$(call configure,bench,-DCMAKE_BUILD_TYPE=Release -DRUXEL_TESTS=OFF -DRUXEL_BENCH=ON -DRUXEL_STATIC_CXX_RUNTIME=ON)
	cmake --build $(BUILD_DIR)/bench -j $(JOBS)
	@for b in $(BUILD_DIR)/bench/bench/*/bench-*; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || exit 1; \
	done
	@if [ -x bench/run-display-bench ]; then bench/run-display-bench $(BUILD_DIR)/bench; fi

# The web page in headless Chromium (bench/web/bench_page.py).
bench-web: web
	/usr/bin/python3 bench/web/bench_page.py --page $(BUILD_DIR)/web --rules $(BUILD_DIR)/web-host/tools/board-rules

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
	cmake --build $(BUILD_DIR)/package -j $(JOBS)
	rm -rf $(BUILD_DIR)/package/deb
	cd $(BUILD_DIR)/package && cpack -G DEB -B deb >/dev/null
	cp $(BUILD_DIR)/package/deb/*.deb $(BUILD_DIR)/
	@ls $(BUILD_DIR)/*.deb

# The web page, in build/web/: Emscripten builds the game; the programs that run
# at build time (resource packer, glyph baker) come from a native build first.
# Emscripten's JavaScript tools need Debian's node modules (acorn).
WEB_PORT ?= 8080
export NODE_PATH := $(if $(NODE_PATH),$(NODE_PATH):,)/usr/share/nodejs
web: deps
	$(call configure,web-host,-DCMAKE_BUILD_TYPE=Release -DRUXEL_TESTS=OFF)
	cmake --build $(BUILD_DIR)/web-host -j $(JOBS) --target pack-resources bake-glyphs icon-png board-rules
	emcmake cmake -S . -B $(BUILD_DIR)/web-cmake -G $(GENERATOR) -DRUXEL_WERROR=ON -DCMAKE_BUILD_TYPE=Release \
	  -DRUXEL_HOST_TOOLS=$(abspath $(BUILD_DIR))/web-host/tools -DRUXEL_WEB_OUTPUT=$(abspath $(BUILD_DIR))/web >/dev/null
	cmake --build $(BUILD_DIR)/web-cmake -j $(JOBS)

serve-web: web
	web/serve.py --port $(WEB_PORT) $(BUILD_DIR)/web

clean:
	rm -rf $(BUILD_DIR)
