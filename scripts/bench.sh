#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench) and prints their report: the raffle's
# start-up (fresh, and resumed into ledgers of 1,000 and of 100,000 awards, each against its
# goal) beside a minimal Qt Widgets program and its twin that writes Chinese, then the
# in-process benchmarks.
#   RUNS=40 scripts/bench.sh     more start-up runs per program (default 20)
#   STARTS=400 scripts/bench.sh  more starts in the crash count (default 100)
#   FUZZ_SECONDS=3600 scripts/bench.sh  a longer fuzzing run (default 300 s)
#   KILLS=50 scripts/bench.sh    fewer kills in the ledger's kill loop (default 500)
#   IDLE_RUNS=9 scripts/bench.sh more runs of the banner's CPU measurement (default 5)
#   TICKS=3000 scripts/bench.sh  more banner ticks counted under callgrind (default 3000)
#   EXPORT_ROUNDS=15 scripts/bench.sh more rounds of the export beside the bare writer (default 9)
#   CONSOLE_ROUNDS=31 scripts/bench.sh more openings of the console (default 15)
#   PG_ROUNDS=9 scripts/bench.sh more rounds of four kiosks beside pgbench's bare award (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRAFFLE_BUILD_TESTS=OFF -DRAFFLE_BUILD_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target benchmarks raffle >/dev/null

runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT

python=/usr/bin/python3
[ -x "$python" ] || python=python3

echo "== Start-up to the first painted frame (Xvfb 1024x768x24) =="
"$python" bench/startup.py build-bench/bench/raffle_firstframe build-bench/bench/minimal_firstframe \
    build-bench/bench/text_firstframe "${RUNS:-20}"
echo
echo "== Many starts, a few at once (Xvfb) =="
"$python" bench/start_stress.py build-bench/src/app/raffle "${STARTS:-100}" 4
echo
echo "== CPU while only the banner scrolls (Xvfb), beside the least a strip scrolled on the X server costs =="
"$python" bench/idle_cpu.py build-bench/src/app/raffle "${IDLE_SECONDS:-20}" "${IDLE_RUNS:-5}" \
    --against build-bench/bench/banner_floor
echo
echo "== Instructions per banner tick at rest (callgrind, Xvfb) =="
"$python" bench/banner_ticks.py build-bench/bench/raffle_bannerprobe "${TICKS:-3000}" \
    --against build-bench/bench/banner_floor
echo
echo "== CPU during real spins (Xvfb) =="
"$python" bench/spin_cpu.py build-bench/bench/raffle_spinprobe "${SPINS:-3}"
echo
echo "== 10,000 spins in virtual time =="
build-bench/bench/simulate_spins 10000 1
echo
echo "== 100,000 winners exported to a workbook, beside libxlsxwriter alone (interleaved rounds) =="
# On one core, so that the two take turns on the same one.
taskset -c "${EXPORT_CPU:-1}" build-bench/bench/export_ratio "${EXPORT_ROUNDS:-9}"
echo
echo "== The operator's console opened on 100,000 awards, to its first paint (offscreen) =="
XDG_RUNTIME_DIR="$runtime" build-bench/bench/console_open "${CONSOLE_ROUNDS:-15}"
for benchmark in build-bench/bench/bench_*; do
    [ -f "$benchmark" ] && [ -x "$benchmark" ] || continue
    echo
    echo "== ${benchmark##*/bench_}, in process (offscreen) =="
    # Debian builds libbenchmark itself without NDEBUG, which it reports as a warning about
    # the library, not about the code measured.
    # The shared ledger's benchmark runs beside a PostgreSQL server of its own, which keeps
    # fsync on so that a commit costs what it costs on a real server.
    server=()
    [[ "${benchmark##*/}" == bench_pg* ]] && server=("$python" tests/support/pgserver.py --durable --)
    XDG_RUNTIME_DIR="$runtime" "${server[@]}" "$benchmark" --benchmark_min_time=0.5 2>&1 |
        grep -v -e '^\*\*\*WARNING\*\*\* Library was built as DEBUG'
done
echo
echo "== The ledger through kills at random moments during draws (Xvfb) =="
"$python" tests/e2e/killloop.py build-bench/src/app/raffle "${KILLS:-500}"
echo
echo "== Fuzzing what reads foreign bytes: GBK text, text splitting, daily record, numbers, bitmaps =="
# libFuzzer with the address and undefined-behaviour sanitizers, built by clang in
# build-fuzz. What it adds to the corpus stays in build-fuzz; a finding is written to
# build-fuzz/fuzz-finding-* and ends the script with a failure.
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DRAFFLE_LIBFUZZER=ON -DRAFFLE_BUILD_TESTS=ON -DRAFFLE_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_inputs >/dev/null
mkdir -p build-fuzz/corpus-found
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" build-fuzz/tests/fuzz/fuzz_inputs \
    -max_total_time="${FUZZ_SECONDS:-300}" -print_final_stats=1 -artifact_prefix=build-fuzz/fuzz-finding- \
    -dict=tests/fuzz/inputs.dict build-fuzz/corpus-found tests/fuzz/corpus 2>&1 |
    grep -v -e '^#[0-9]*	\(NEW\|REDUCE\|pulse\)' -e 'NEW_FUNC' |
    sed '/^###### Recommended dictionary/,/^###### End of recommended dictionary/d'
