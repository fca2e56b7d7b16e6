# SPDX-License-Identifier: MIT
# Escape-time kernels, the paths that run them and the image renderers.
set(escape_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(tesmora_engine PRIVATE
    ${escape_dir}/EscapeRenderers.cpp
    ${escape_dir}/EscapeRows.cpp
    ${escape_dir}/EscapeSampler.cpp
    ${escape_dir}/ContinuousRows.cpp
    ${escape_dir}/IterationLimit.cpp
    ${escape_dir}/ExactLattice.cpp
    ${escape_dir}/ReferenceOrbit.cpp
    ${escape_dir}/Perturbation.cpp
    ${escape_dir}/SamplePortable.cpp
    ${escape_dir}/EscapeGuess.cpp
    ${escape_dir}/EscapeTimed.cpp
    ${escape_dir}/EscapeImage.cpp
    ${escape_dir}/EscapeColour.cpp
    ${escape_dir}/EscapePixel.cpp
    ${escape_dir}/EscapeCorners.cpp
    ${escape_dir}/EscapeSegment.cpp
    ${escape_dir}/EscapePortable.cpp
)

# The wide kernels are built for their instruction set and only called after
# the CPU said it has it (../EscapeDispatch.cpp).
if(TESMORA_X86_64)
  target_sources(tesmora_engine PRIVATE ${escape_dir}/EscapeAvx2.cpp ${escape_dir}/EscapeAvx512.cpp
                 ${escape_dir}/SampleAvx2.cpp ${escape_dir}/SampleAvx512.cpp)
  set_source_files_properties(${escape_dir}/EscapeAvx2.cpp ${escape_dir}/SampleAvx2.cpp
                              PROPERTIES COMPILE_OPTIONS "-mavx2;-mfma")
  set_source_files_properties(${escape_dir}/EscapeAvx512.cpp ${escape_dir}/SampleAvx512.cpp
                              PROPERTIES COMPILE_OPTIONS "-mavx512f;-mavx512dq;-mfma")
elseif(TESMORA_AARCH64)
  target_sources(tesmora_engine PRIVATE ${escape_dir}/EscapeNeon.cpp ${escape_dir}/SampleNeon.cpp)
endif()

# Deep views: the exact lattice and the reference orbits in MPFR.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MPFR REQUIRED IMPORTED_TARGET mpfr)
target_link_libraries(tesmora_engine PUBLIC PkgConfig::MPFR)
