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
# The core and the hub: nearly every source reaches JSON, the store or the HTTP library.
set(VELLUMORA_SERVICE_PCH ${VELLUMORA_STD_PCH} <algorithm> <chrono> <nlohmann/json.hpp>
    <SQLiteCpp/Database.h> <SQLiteCpp/Statement.h> <sodium.h>)
# The application's libraries: Qt's most used value types and coroutines.
set(VELLUMORA_QT_PCH ${VELLUMORA_STD_PCH} <algorithm> <QObject> <QString> <QStringList> <QByteArray>
    <QList> <QHash> <QVariant> <QVariantMap> <QUrl> <QDateTime> <QPointer> <QDebug> <QColor>
    <QCoro/QCoroTask> <nlohmann/json.hpp>)

# Gives a target's sources the include prefix `prefix`: "core/store/x.h" for core/src/store/x.h. The
# prefix is a link in a folder of the build, so the sources stay where they are and two trees with
# alike folder names (both sides have store/, http/, relay/) never shadow each other.
function(vellumora_include_root target scope prefix dir)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/include_root)
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${dir} ${root}/${prefix} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Unity builds: the sources of one folder are compiled together, `size` at a time, so that the
# headers they share are read once per group rather than once per source. A group never spans two
# folders, so a new file moves only its own folder's groups (and their compiler-cache entries).
# FOLDER_DEPTH n counts a folder below the first n levels of the tree as part of its ancestor at
# that level (an interface area with its screen families, a service family's parent), so that
# small family folders do not each pay for their own groups. Sources generated into the build
# folder (the views' C++ from qmlcachegen) form groups of GENERATED_SIZE, by the first
# GENERATED_FOLDER_DEPTH levels of their place in the build folder. What a source defines in its anonymous namespace is seen by the rest of its
# group: give such helpers names that say what they are (`readFollow`, not `readRow`), share one
# definition where two files had the same helper, and qualify a namespace where another file's
# `using namespace` could make a name ambiguous. A source that cannot share a unit gets the
# SKIP_UNITY_BUILD_INCLUSION property; -DVELLUMORA_UNITY_BUILD=OFF compiles every source alone.
#
# The group files include their sources by relative paths (CMake's own unity files name them by
# absolute paths, which made every group miss the compiler cache of any other checkout).
option(VELLUMORA_UNITY_BUILD "Compile the sources of each folder together in groups" ON)
function(vellumora_unity_build target size)
  cmake_parse_arguments(U "" "GENERATED_SIZE;FOLDER_DEPTH;GENERATED_FOLDER_DEPTH" "" ${ARGN})
  if(NOT VELLUMORA_UNITY_BUILD)
    return()
  endif()
  if(NOT U_GENERATED_SIZE)
    set(U_GENERATED_SIZE ${size})
  endif()
  # A source in a group is no longer the main file, so GCC would warn about every class that has
  # a member or base from the source's own anonymous namespace.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  # GCC 12 takes the std::string concatenations it inlines across a group for copies out of
  # bounds (false positives of its -Warray-bounds and -Wstringop-overflow in the library's
  # char_traits::copy).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(unity_dir ${binary_dir}/unity/${target})
  set(groups)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
    # Left alone: what asks for it, what has flags of its own and what includes its own moc output.
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS
            COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${path} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${path} generated)
    if(NOT generated AND NOT alone)
      file(STRINGS ${path} moc_includes REGEX "^#include [\"<][^\">]*\\.moc[\">]")
      if(moc_includes)
        set(alone TRUE)
      endif()
    endif()
    if(alone)
      continue()
    endif()
    cmake_path(GET path PARENT_PATH dir)
    if(generated)
      cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${PROJECT_BINARY_DIR})
      set(group_size ${U_GENERATED_SIZE})
      set(depth ${U_GENERATED_FOLDER_DEPTH})
    else()
      cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
      set(group_size ${size})
      set(depth ${U_FOLDER_DEPTH})
    endif()
    if(depth)
      string(REPLACE "/" ";" levels "${dir}")
      list(LENGTH levels level_count)
      if(level_count GREATER depth)
        list(SUBLIST levels 0 ${depth} levels)
        list(JOIN levels "/" dir)
      endif()
    endif()
    string(MAKE_C_IDENTIFIER "${dir}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR index "${count_${key}} / ${group_size}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set(group ${key}_${index})
    if(NOT DEFINED members_${group})
      list(APPEND groups ${group})
    endif()
    list(APPEND members_${group} ${path})
  endforeach()
  foreach(group IN LISTS groups)
    set(content "// Generated by vellumora_unity_build: one unity group of ${target}.\n")
    foreach(path IN LISTS members_${group})
      file(RELATIVE_PATH relative ${unity_dir} ${path})
      string(APPEND content "#include \"${relative}\"\n")
    endforeach()
    # Written only when it changes, so that a new configure run rebuilds nothing.
    file(CONFIGURE OUTPUT ${unity_dir}/${group}.cpp CONTENT "${content}")
    target_sources(${target} PRIVATE ${unity_dir}/${group}.cpp)
    set_source_files_properties(${unity_dir}/${group}.cpp TARGET_DIRECTORY ${target} PROPERTIES
      SKIP_AUTOGEN ON)
    set_source_files_properties(${members_${group}} TARGET_DIRECTORY ${target} PROPERTIES
      HEADER_FILE_ONLY ON)
  endforeach()
endfunction()
