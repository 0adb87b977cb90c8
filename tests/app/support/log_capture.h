/*
 * Swaps in a Qt message handler for as long as a capture exists and puts the earlier one back at
 * the end. A static handler finds the capture through one shared pointer, so only one should live
 * at a time. Messages of every type are stored and none is passed on to the earlier handler.
 */
#pragma once

// Collects the debug lines logged while it lives; lines may come from any thread.

#include <QStringList>
#include <QtGlobal>

#include <mutex>

namespace vellumora::testing {

class LogCapture
{
public:
    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        current() = nullptr;
        qInstallMessageHandler(previous_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Returns a copy taken under the lock, so searches walk it without blocking threads that log.
    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    QStringList startingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : lines())
            if (line.startsWith(prefix))
                out.append(line);
        return out;
    }
    // Counts matching lines, not occurrences: a line holding the fragment twice adds one.
    int count(const QString& fragment) const
    {
        int n = 0;
        for (const QString& line : lines())
            n += line.contains(fragment) ? 1 : 0;
        return n;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (LogCapture* capture = current()) {
            std::lock_guard lock(capture->mutex_);
            capture->lines_.append(message);
        }
    }

    QtMessageHandler previous_;
    mutable std::mutex mutex_;
    QStringList lines_;
};

} // namespace vellumora::testing
