#pragma once

// The build and source folders of the programs under test, found at run time: no absolute path is
// compiled in, so a checkout in another folder reuses what the compiler cache holds for this one.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vellumora::testing {

// $VELLUMORA_BUILD_DIR, else the folder above the one holding this program: test programs live in
// <build>/tests, benchmarks in <build>/bench.
inline const std::filesystem::path& buildDir()
{
    static const std::filesystem::path dir = [] {
        if (const char* env = std::getenv("VELLUMORA_BUILD_DIR"); env && *env)
            return std::filesystem::path(env);
        return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    }();
    return dir;
}

// $VELLUMORA_SOURCE_DIR, else the folder the build folder was configured from.
inline const std::filesystem::path& sourceDir()
{
    static const std::filesystem::path dir = [] {
        if (const char* env = std::getenv("VELLUMORA_SOURCE_DIR"); env && *env)
            return std::filesystem::path(env);
        std::ifstream cache(buildDir() / "CMakeCache.txt");
        const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
        for (std::string line; std::getline(cache, line);)
            if (line.starts_with(key))
                return std::filesystem::path(line.substr(key.size()));
        throw std::runtime_error("no source folder recorded in " + buildDir().string());
    }();
    return dir;
}

} // namespace vellumora::testing
