/*
 * Condenses a stream of core events into one Qt signal. Each event replaces the remembered
 * watermark and restarts a single-shot timer; when it fires, the last watermark is compared with
 * the shown one before anything is emitted. Nothing arrives until start() is called, and
 * destruction cancels the stream.
 */
#include "providers/library_change_feed.h"

#include "services/bridge/ffi_service_policy.h"

#include <QDebug>
#include <QPointer>

namespace vellumora {

LibraryChangeFeed::LibraryChangeFeed(Subscribe subscribe, ShownWatermark shown, QObject* parent)
    : QObject(parent), subscribe_(std::move(subscribe)), shown_(std::move(shown))
{
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &LibraryChangeFeed::tell);
}

LibraryChangeFeed::~LibraryChangeFeed()
{
    if (stream_)
        stream_->cancel();
}

void LibraryChangeFeed::start()
{
    if (stream_ || !subscribe_)
        return;
    try {
        stream_ = subscribe_();
        QPointer<LibraryChangeFeed> alive(this);
        stream_->listen(
            [alive](const protocol::CoreLibraryChangedEvent& event) {
                if (alive)
                    alive->report(event);
            },
            [](std::exception_ptr error) {
                qDebug().noquote() << "LibraryChangeFeed: library change stream error: " +
                                          ffi_policy::errorText(std::move(error));
            });
    } catch (const std::exception& e) {
        stream_.reset();
        qDebug().noquote() << "LibraryChangeFeed: failed to subscribe to library changes: " +
                                  QString::fromStdString(e.what());
    }
}

void LibraryChangeFeed::report(const protocol::CoreLibraryChangedEvent& event)
{
    latest_ = event.watermark;
    if (!pendingSince_.isValid())
        pendingSince_.start();
    // A steady flow of reports (a long sync) is told now and then, not only once it ends.
    if (pendingSince_.elapsed() >= kMostWaitMs) {
        pause_.stop();
        tell();
        return;
    }
    pause_.start();
}

void LibraryChangeFeed::tell()
{
    pendingSince_.invalidate();
    const std::optional<std::string> shown = shown_ ? shown_() : std::nullopt;
    // An unknown watermark on either side counts as a change.
    if (shown && latest_ && *shown == *latest_)
        return;
    emit changedElsewhere();
}

} // namespace vellumora
