# SPDX-License-Identifier: MIT
# Inverse iteration: the scalar and four-lane renderers as defined, the
# level-by-level array renderers checked against them, and the fill path.
set(inverse_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(tesmora_engine PRIVATE
    ${inverse_dir}/InverseScalar.cpp
    ${inverse_dir}/InverseFourLane.cpp
    ${inverse_dir}/InverseFourLanePortable.cpp
    ${inverse_dir}/InverseTree.cpp
    ${inverse_dir}/InverseTreePortable.cpp
    ${inverse_dir}/PointArray.cpp
    ${inverse_dir}/PointSieve.cpp
    ${inverse_dir}/FillPath.cpp
)

# The wide paths are built for their instruction set and called only after
# the CPU said it has it.
if(TESMORA_X86_64)
  target_sources(tesmora_engine PRIVATE
      ${inverse_dir}/InverseFourLaneAvx2.cpp ${inverse_dir}/InverseTreeAvx2.cpp ${inverse_dir}/InverseTreeAvx512.cpp)
  set_source_files_properties(${inverse_dir}/InverseFourLaneAvx2.cpp ${inverse_dir}/InverseTreeAvx2.cpp
      PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
  set_source_files_properties(${inverse_dir}/InverseTreeAvx512.cpp
      PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512dq;-mfma")
elseif(TESMORA_AARCH64)
  target_sources(tesmora_engine PRIVATE ${inverse_dir}/InverseFourLaneNeon.cpp ${inverse_dir}/InverseTreeNeon.cpp)
endif()
