# SPDX-License-Identifier: MIT
tesmora_bench(colour_bench SOURCES ColourBench.cpp LIBS tesmora_engine)
