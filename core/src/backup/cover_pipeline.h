#pragma once

// Covers go into and out of an archive on a thread of their own, a bounded number of bytes ahead:
// opening, reading or writing thousands of small files one after the other took as long as
// encrypting or decrypting them, so the two now overlap.

#include "core/backup/cover_files.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vellumora::core::backup {

class CoverReadAhead
{
public:
    struct Read
    {
        const CoverFile* cover = nullptr;
        std::vector<std::uint8_t> bytes;
    };

    // `covers` must outlive the object. At most `maxBytes` of read covers wait (one cover more
    // when a single one is larger).
    explicit CoverReadAhead(const std::vector<CoverFile>& covers,
                            std::size_t maxBytes = std::size_t(16) << 20);
    ~CoverReadAhead();
    CoverReadAhead(const CoverReadAhead&) = delete;
    CoverReadAhead& operator=(const CoverReadAhead&) = delete;

    // The next cover in list order, none after the last; throws what reading that cover threw
    // (CoreError when it changed size while it was read).
    std::optional<Read> next();

private:
    void readAll();

    const std::vector<CoverFile>& covers_;
    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Read> ready_;
    std::size_t readyBytes_ = 0;
    std::exception_ptr failure_;
    bool stop_ = false;
    bool finished_ = false;
    std::thread reader_;
};

// Writes covers (each a file of its own, none named twice) on `writers` threads of their own.
class CoverWriteBehind
{
public:
    explicit CoverWriteBehind(std::size_t maxBytes = std::size_t(16) << 20, int writers = 1);
    // Waits for the files given so far, without reporting a failure (finish() reports it).
    ~CoverWriteBehind();
    CoverWriteBehind(const CoverWriteBehind&) = delete;
    CoverWriteBehind& operator=(const CoverWriteBehind&) = delete;

    // Queues the file; throws what writing an earlier one threw.
    void write(std::filesystem::path file, std::vector<std::uint8_t> bytes);
    // Waits until every file is written; throws what writing one threw.
    void finish();

private:
    struct Pending
    {
        std::filesystem::path file;
        std::vector<std::uint8_t> bytes;
    };
    void writeAll();
    void throwIfFailed();

    const std::size_t maxBytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> pending_;
    std::size_t pendingBytes_ = 0;
    int busy_ = 0; // files taken from the queue and being written
    std::exception_ptr failure_;
    bool stop_ = false;
    std::vector<std::thread> writers_;
};

// The whole file; CoreError when it does not keep the size it had when opened.
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& file);

} // namespace vellumora::core::backup
