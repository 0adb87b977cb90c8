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
