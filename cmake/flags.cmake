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
