# SPDX-License-Identifier: MIT
set(escape_bench_sources EscapeBench.cpp SampleBench.cpp)
if(TESMORA_X86_64)
  list(APPEND escape_bench_sources EscapeBenchPeak.cpp EscapeBenchPlainLoop.cpp)
  set_source_files_properties(EscapeBenchPeak.cpp EscapeBenchPlainLoop.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f;-mfma")
endif()
tesmora_bench(escape_bench SOURCES ${escape_bench_sources} LIBS tesmora_engine)
