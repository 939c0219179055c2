# The two commands of the README:
#   make run    builds Vorbix and starts it on your display
#   make test   installs what the tests need, builds, and runs every test
#               (the normal build, then the sanitizer build)
# Also: make bench (benchmarks), make check-format, make build, make clean, and
#   make install     installs into PREFIX (/usr/local), under DESTDIR if set
#   make uninstall   removes what the last make install put there
#   make package     builds the Debian package vorbix_<version>_<arch>.deb

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PACKAGES   := build-essential cmake pkg-config libgtest-dev \
              libfltk1.3-dev libx11-dev xvfb xauth xdotool x11-utils imagemagick netpbm \
              hyperfine time fonts-dejavu-core xfonts-base clang-format \
              libspng-dev libunistring-dev \
              libxcb1-dev libxcb-xfixes0-dev xclip \
              libwayland-dev libwayland-bin sway wl-clipboard \
              libxml2-dev libjpeg62-turbo-dev libwebp-dev \
              libpango1.0-dev libcairo2-dev libxtst-dev libxkbcommon-dev \
              fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji xterm openbox xwayland x11-xserver-utils syncthing \
              scdoc lintian desktop-file-utils appstream man-db binutils fakeroot dpkg-dev file
# grafx2 is the image editor behind PPaint:PPaint; Vorbix runs without it.
RECOMMENDED := grafx2
# CopyQ is only the yardstick of the picker's benchmark, which skips it when missing.
BENCH_PACKAGES := copyq
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PREFIX     ?= /usr/local

.PHONY: run test bench build build-asan deps deps-recommended deps-bench check-format clean install uninstall package

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing missing Debian packages: $$missing"; \
	    $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

deps-recommended:
	@missing=$$(for p in $(RECOMMENDED); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing recommended Debian packages: $$missing (the image editor for Edit Image... and Make Clip)"; \
	    ($(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing) || \
	        echo "Could not install $$missing; Vorbix runs without it, only Edit Image... and Make Clip IMAGE need it."; \
	fi

deps-bench:
	@missing=$$(for p in $(BENCH_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing for the benchmarks: $$missing"; \
	    ($(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing) || \
	        echo "Could not install $$missing; the benchmarks skip it."; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVORBIX_SANITIZE=ON -DVORBIX_BENCH=OFF

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build deps-recommended
	@scripts/run-vorbix $(BUILD)

test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE gui
	cd $(BUILD) && $(CURDIR)/scripts/with-xvfb ctest --output-on-failure -L gui
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS) -LE gui
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/platform/tests/xvfb/lsan.supp \
	    $(CURDIR)/scripts/with-xvfb ctest --output-on-failure -L gui

check-format: deps
	@scripts/check-format

# The prefix is given when configuring too, so that everything derived from
# it (such as where the bridge's autostart entry goes) agrees.
install: build
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

uninstall:
	DESTDIR=$(DESTDIR) cmake --build $(BUILD) --target uninstall

# The package lands here, ready for "apt install ./vorbix_*.deb".
package: build
	cd $(BUILD) && cpack -G DEB
	mv -f $(BUILD)/vorbix_*.deb .

bench: build deps-bench
	@scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
