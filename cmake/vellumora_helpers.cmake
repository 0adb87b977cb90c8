# Sources are collected per folder so that a new file needs no edit of a shared list.
function(vellumora_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.h ${dir}/*.hpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Standard precompiled headers, shared by the targets that use them.
set(VELLUMORA_STD_PCH <string> <string_view> <vector> <optional> <memory> <functional>
    <map> <unordered_map> <tuple> <cstdint> <stdexcept> <mutex> <atomic>)
