# SPDX-License-Identifier: MIT
tesmora_bench(inverse_bench SOURCES InverseBench.cpp LIBS tesmora_engine)
