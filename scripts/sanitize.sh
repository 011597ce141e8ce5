#!/usr/bin/env bash
# Sanitizer runs, each in a build folder of its own (the plain build/ is left alone):
#   scripts/sanitize.sh asan   AddressSanitizer and UndefinedBehaviorSanitizer, every test
#   scripts/sanitize.sh tsan   ThreadSanitizer, the tests labelled "threads" (servers, networking,
#                              the hosted backend, HTTP, the main-thread dispatcher)
# Load tests (label "load") are left out of both. Any report fails the run.
# BUILD_DIR picks the folder (default build-asan / build-tsan), JOBS the parallelism (nproc);
# extra arguments go to ctest (e.g. -R RoomCore).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-}
shift || true
jobs=${JOBS:-$(nproc)}
# -O1 keeps the instrumented build quick to compile and the tests quick to run. The compiler's
# flow warnings misfire on instrumented code inside the standard headers, so they are shown but
# not fatal here; the plain build keeps every warning an error.
common="-O1 -g -fno-omit-frame-pointer -Wno-maybe-uninitialized -Wno-error=stringop-overflow \
-Wno-error=array-bounds -Wno-error=restrict -Wno-error=null-dereference \
-Wno-error=free-nonheap-object -Wno-error=use-after-free -Wno-error=stringop-overread"
case "$kind" in
  asan)
    flags="-fsanitize=address,undefined -fno-sanitize-recover=all $common"
    build=${BUILD_DIR:-$top/build-asan}
    target=all
    select=(-LE load)
    ;;
  tsan)
    flags="-fsanitize=thread $common"
    build=${BUILD_DIR:-$top/build-tsan}
    target=threaded_tests
    select=(-L threads -LE load)
    ;;
  *)
    echo "usage: scripts/sanitize.sh asan|tsan [ctest arguments]" >&2
    exit 2
    ;;
esac

# Set before the build too: the build lists each test program's cases by running it.
# Leak checking is off: the software GL driver is unloaded at exit and leaves blocks behind
# whose stacks name no module, so they cannot be told apart or suppressed.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/sanitize-tsan.supp"

bash "$top/scripts/setup.sh"
# Benchmarks are left out: they measure speed, which a sanitizer build does not have.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DCARGAME_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$jobs" --target "$target"

export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
run=(ctest --output-on-failure -j"$jobs" --no-tests=error "${select[@]}" "$@")
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  exec xvfb-run -a -s "-screen 0 1280x720x24" "${run[@]}"
fi
exec "${run[@]}"
