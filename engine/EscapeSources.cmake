# SPDX-License-Identifier: MIT
# Escape-time kernels and image renderers.
target_sources(tesmora_engine PRIVATE
    EscapeRenderers.cpp
    EscapeRows.cpp
    EscapeGuess.cpp
    EscapeTimed.cpp
    EscapeImage.cpp
    EscapeColour.cpp
    EscapePixel.cpp
    EscapeCorners.cpp
    EscapeSegment.cpp
    EscapeDispatch.cpp
    EscapePortable.cpp
)

# The wide paths are built for their instruction set and only called after
# the CPU said it has it (EscapeDispatch.cpp).
if(TESMORA_X86_64)
  target_sources(tesmora_engine PRIVATE EscapeAvx2.cpp EscapeAvx512.cpp)
  set_source_files_properties(EscapeAvx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
  set_source_files_properties(EscapeAvx512.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512dq;-mfma")
elseif(TESMORA_AARCH64)
  target_sources(tesmora_engine PRIVATE EscapeNeon.cpp)
endif()
