# Compiler cache: CI and every developer rebuild from clean clones, so reuse what was compiled.
# The launcher (cmake/ccache-launch) runs ccache after removing a precompiled header's previous
# output, so that the header's cache key is the same in every checkout.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/ccache-launch)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/ccache-launch)
endif()
