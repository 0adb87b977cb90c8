# One INTERFACE target carries the shared compiler flags; vellumora_strict adds -Werror for the
# plain C++ layers (protocol and core), whose warnings we keep at zero.
add_library(vellumora_flags INTERFACE)
target_compile_options(vellumora_flags INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
  -Wno-missing-field-initializers)
if(VELLUMORA_DEVELOPMENT_BUILD)
  target_compile_definitions(vellumora_flags INTERFACE VELLUMORA_DEVELOPMENT_BUILD=1)
endif()

add_library(vellumora_strict INTERFACE)
target_link_libraries(vellumora_strict INTERFACE vellumora_flags)
target_compile_options(vellumora_strict INTERFACE -Werror)

# A linker from Debian that links the large test programs in a fraction of ld.bfd's time.
include(CheckLinkerFlag)
set(VELLUMORA_LINKER "" CACHE STRING "Linker for -fuse-ld= (default: mold, else lld, else the system's)")
if(NOT VELLUMORA_LINKER)
  foreach(candidate mold lld)
    check_linker_flag(CXX -fuse-ld=${candidate} VELLUMORA_HAS_LINKER_${candidate})
    if(VELLUMORA_HAS_LINKER_${candidate})
      set(VELLUMORA_LINKER ${candidate})
      break()
    endif()
  endforeach()
endif()
if(VELLUMORA_LINKER)
  add_link_options(-fuse-ld=${VELLUMORA_LINKER})
endif()

# Debug information: line tables and function names (-g1) serve backtraces, sanitizer reports and
# profiles; full variable information made every object several times larger and both compiling
# and linking markedly slower. VELLUMORA_DEBUG_INFO=2 brings it back for a debugging session.
set(VELLUMORA_DEBUG_INFO 1 CACHE STRING "Level of -g in RelWithDebInfo builds")
foreach(lang C CXX)
  string(REGEX REPLACE "(^| )-g[0-3]?( |$)" "\\1-g${VELLUMORA_DEBUG_INFO}\\2"
         CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
endforeach()
