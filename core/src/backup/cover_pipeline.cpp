/*
 * Moves cover bytes between the disk and an archive on background threads, so the archive thread
 * rarely waits for small files. On backup, one reader thread fills a queue that next() empties in
 * list order; on restore, write() fills a queue that writer threads empty. Each class guards its
 * queue, byte count and flags with one mutex, and signals changes on one condition variable shared
 * by both sides. An exception on a worker thread is stored and rethrown to the caller.
 */
#include "core/backup/cover_pipeline.h"

#include "core/backup/file_ops.h"
#include "core/base/core_error.h"

namespace vellumora::core::backup {

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& file)
{
    InputFile in(file);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.size()));
    const std::size_t got = in.read(bytes.data(), bytes.size());
    // Probes one byte past the expected end: a short read means the file shrank, an extra byte
    // means it grew.
    std::uint8_t more = 0;
    if (got != bytes.size() || in.read(&more, 1) != 0)
        throw CoreError("The file " + file.string() + " changed while it was being backed up");
    return bytes;
}

// reader_ is declared last in the class, so the thread starts only once the mutex, queue and flags
// exist.
CoverReadAhead::CoverReadAhead(const std::vector<CoverFile>& covers, std::size_t maxBytes)
    : covers_(covers), maxBytes_(maxBytes), reader_([this] { readAll(); })
{
}

CoverReadAhead::~CoverReadAhead()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

void CoverReadAhead::readAll()
{
    try {
        for (const CoverFile& cover : covers_) {
            Read read{&cover, readWholeFile(cover.file)};
            std::unique_lock lock(mutex_);
            // The limit is tested before the cover is added: with 16 MiB allowed and 15 waiting, a
            // 4 MiB cover still goes in, and the next one waits.
            changed_.wait(lock,
                          [this] { return stop_ || ready_.empty() || readyBytes_ < maxBytes_; });
            if (stop_)
                return;
            readyBytes_ += read.bytes.size();
            ready_.push_back(std::move(read));
            lock.unlock();
            changed_.notify_all();
        }
    } catch (...) {
        const std::lock_guard lock(mutex_);
        failure_ = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

std::optional<CoverReadAhead::Read> CoverReadAhead::next()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
    // The queue is emptied before failure_ is looked at, so covers read ahead of the failing one
    // are still delivered.
    if (ready_.empty()) {
        if (failure_)
            std::rethrow_exception(failure_);
        return std::nullopt;
    }
    Read read = std::move(ready_.front());
    ready_.pop_front();
    readyBytes_ -= read.bytes.size();
    lock.unlock();
    changed_.notify_all();
    return read;
}

CoverWriteBehind::CoverWriteBehind(std::size_t maxBytes, int writers) : maxBytes_(maxBytes)
{
    try {
        for (int i = 0; i < writers; ++i)
            writers_.emplace_back([this] { writeAll(); });
    } catch (...) {
        // No thread to be had: the ones started stop before the error goes on.
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        // The destructor does not run when a constructor throws, and destroying a thread that is
        // still joinable would end the process.
        for (auto& writer : writers_)
            writer.join();
        throw;
    }
}

CoverWriteBehind::~CoverWriteBehind()
{
    {
        std::unique_lock lock(mutex_);
        // After a failure the queue is already dropped; join() then waits for files still being
        // written.
        changed_.wait(lock, [this] { return failure_ || (pending_.empty() && busy_ == 0); });
        stop_ = true;
    }
    changed_.notify_all();
    for (auto& writer : writers_)
        writer.join();
}

void CoverWriteBehind::throwIfFailed()
{
    if (failure_)
        std::rethrow_exception(failure_);
}

void CoverWriteBehind::write(std::filesystem::path file, std::vector<std::uint8_t> bytes)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock,
                  [this] { return failure_ || pending_.empty() || pendingBytes_ < maxBytes_; });
    throwIfFailed();
    pendingBytes_ += bytes.size();
    pending_.push_back({std::move(file), std::move(bytes)});
    lock.unlock();
    changed_.notify_all();
}

void CoverWriteBehind::finish()
{
    std::unique_lock lock(mutex_);
    // busy_ counts too, because a file leaves the queue before it is written.
    changed_.wait(lock, [this] { return failure_ || (pending_.empty() && busy_ == 0); });
    throwIfFailed();
}

void CoverWriteBehind::writeAll()
{
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stop_ || !pending_.empty(); });
        if (pending_.empty())
            return; // stopped
        Pending next = std::move(pending_.front());
        pending_.pop_front();
        pendingBytes_ -= next.bytes.size();
        ++busy_;
        lock.unlock();
        changed_.notify_all();
        std::exception_ptr failed;
        try {
            OutputFile out(next.file);
            out.write(next.bytes.data(), next.bytes.size());
            // Closed explicitly, since the destructor would swallow an error from the last
            // buffered bytes.
            out.close();
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        --busy_;
        if (failed && !failure_)
            failure_ = failed;
        // The first failure stays for good: queued files are dropped, and later calls to write()
        // or finish() throw it.
        if (failure_) {
            pending_.clear();
            pendingBytes_ = 0;
        }
        changed_.notify_all();
    }
}

} // namespace vellumora::core::backup
