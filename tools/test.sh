#!/usr/bin/env bash
# Installs what is missing, builds every target and runs the whole test suite.
#
# The work is a list of stages. Each runs even when an earlier one failed, so a
# sanitizer failure never hides the main suite's result; a summary of all of
# them follows the main suite, and the exit status is non-zero if any failed.
# A stage is one line, `stage NAME command...`; for several commands define a
# function and pass its name. Inside a stage the first failing command ends it.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

stage_names=()
stage_results=()
stage_seconds=()

stage() {
  local name=$1
  shift
  echo "=== stage $name: $*"
  local start=$SECONDS
  # A subshell outside any condition, because bash ignores `set -e` inside a
  # function called from an `if`.
  (set -e; "$@")
  local status=$?
  stage_names+=("$name")
  stage_seconds+=($((SECONDS - start)))
  if [ "$status" -eq 0 ]; then
    stage_results+=(pass)
  else
    stage_results+=("FAIL ($status)")
  fi
}

print_summary() {
  local failed=0 i
  echo
  echo "=== stages"
  for i in "${!stage_names[@]}"; do
    printf '%-12s %-10s %5ss\n' "${stage_names[$i]}" "${stage_results[$i]}" "${stage_seconds[$i]}"
    [ "${stage_results[$i]}" = pass ] || failed=$((failed + 1))
  done
  if [ "$failed" -eq 0 ]; then
    echo "all ${#stage_names[@]} stages passed"
  else
    echo "$failed of ${#stage_names[@]} stages failed"
  fi
  [ "$failed" -eq 0 ]
}

# Each stage's build tree is a preset of CMakePresets.json, named as the stage.
build() {
  cmake --preset "$1"
  cmake --build --preset "$1" -j "$jobs"
}

# The suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# Linux only (no Windows modules, so no Wine tests); the peer modules' tests
# run without leak checking (their presets say why).
asan_suite() {
  build asan
  local status=0
  ctest --preset asan -j "$jobs" || status=$?
  ctest --preset asan-peers -j "$jobs" || status=$?
  return "$status"
}

# The tests where settings change on other threads while audio runs, under
# ThreadSanitizer.
tsan_suite() {
  build tsan
  ctest --preset tsan -j "$jobs"
}

# A minute of each fuzz target (libFuzzer, clang) side by side, from the
# committed seeds, grown in copies so the seeds stay as they are: the host
# call sequences on the VST 2 module, the DPF adapter's state, and the CLAP
# and VST3 modules' state paths as hosts drive them (those three start from
# the DPF seeds; their logs, noisy with DPF's own assertion messages, are
# shown when they fail).
fuzz_minute() {
  build fuzz
  rm -rf build/fuzz/corpus build/fuzz/corpus-dpf build/fuzz/corpus-clap build/fuzz/corpus-vst3
  cp -r fuzz/corpus build/fuzz/corpus
  local target pids=() status=0
  for target in dpf clap vst3; do
    cp -r fuzz/corpus-dpf build/fuzz/corpus-$target
    build/fuzz/fuzz/corvalen_${target}_state_fuzz -max_total_time=60 -max_len=4096 -print_final_stats=1 \
      -artifact_prefix=build/fuzz/$target- build/fuzz/corpus-$target >build/fuzz/$target-state.log 2>&1 &
    pids+=($!)
  done
  build/fuzz/fuzz/corvalen_fuzz -max_total_time=60 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix=build/fuzz/ build/fuzz/corpus || status=$?
  for target in dpf clap vst3; do
    if ! wait "${pids[0]}"; then
      status=1
      grep -v 'assertion failure' build/fuzz/$target-state.log | tail -n 60
    fi
    pids=("${pids[@]:1}")
    echo "$target state target:"
    grep 'stat::' build/fuzz/$target-state.log
  done
  return "$status"
}

# The packages users install, into dist/; the Debian package has a test of
# its own in the main suite (package_deb), the Windows zips are run here
# under Wine against the Linux modules.
packages() {
  bash tools/package.sh
  tests/package/check-zips.sh dist build/zips
}

# Linux on 64-bit ARM, cross-built, and its suites that run on the target
# alone, under qemu-user (the aarch64 test preset says which); the main
# suite then compares its corvalen's samples with the Linux tree's.
aarch64_suite() {
  build aarch64
  ctest --preset aarch64 -j "$jobs"
}

stage deps tools/install-deps.sh # every list: the demo's and the rest
# The Windows modules first: the Linux test run loads them under Wine.
stage win32 build win32
stage win64 build win64
stage aarch64 aarch64_suite
stage linux build linux
stage asan asan_suite
stage tsan tsan_suite
stage fuzz fuzz_minute
stage package packages
# New stages go above this line. The main suite stays last, Wine tests
# included, so that its summary closes the test output.
stage main ctest --preset linux -j "$jobs"

print_summary
