# SPDX-License-Identifier: MIT
tesmora_bench(module_frame_step_bench SOURCES ModuleFrameStepBench.cpp LIBS tesmora_module Qt6::Core)
