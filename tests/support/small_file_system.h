#pragma once

// A file system of a few hundred kilobytes mounted on a folder for as long as the object lives,
// to see what a full disk does to a writer. Mounting takes the right to (root, in a container that
// allows it): mounted() tells whether this machine gave it.

#include <sys/mount.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace vellumora::testing {

class SmallFileSystem
{
public:
    SmallFileSystem(std::filesystem::path at, std::size_t bytes) : at_(std::move(at))
    {
        std::filesystem::create_directories(at_);
        const auto options = "size=" + std::to_string(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                           options.c_str()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

} // namespace vellumora::testing
