#!/usr/bin/env bash
# Builds the multipart parser's fuzz target with clang's libFuzzer (with the
# address and undefined-behaviour sanitizers) and runs it for a bounded time:
# seconds as the first argument, 60 by default. New inputs the fuzzer finds
# stay in build-fuzz/corpus for the next run; a crash leaves its input in
# build-fuzz/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build-fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc \
  tests/fuzz/multipart_fuzz.cpp src/upload/multipart_parts.cpp src/upload/image_info.cpp src/upload/file_names.cpp \
  src/host/text.cpp -o "$out/multipart_fuzz"
cp -n tests/fuzz/corpus/* "$out/corpus/"
"$out/multipart_fuzz" -max_total_time="$seconds" -dict=tests/fuzz/multipart.dict -max_len=65536 \
  -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus" 2>&1 | grep -E '^(stat::|INFO: Seed|==|SUMMARY|Done|#[0-9]+\s+DONE)|ERROR'
