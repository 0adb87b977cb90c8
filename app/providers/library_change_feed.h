#pragma once

#include "protocol/records/system_records.h"
#include "src/native/core_stream.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace vellumora {

// Tells the screens that show the catalogue of changes made elsewhere: the core reports every
// write that changed its catalogue on its library change stream (an import through the local
// API, a linked device's sync, a restore). A burst of reports becomes one changedElsewhere()
// once they pause (or after kMostWaitMs of them); a report of the state the shown catalogue
// already holds (the application's own write, reloaded at once) is let go.
class LibraryChangeFeed : public QObject
{
    Q_OBJECT

public:
    using Stream = native::CoreStream<protocol::CoreLibraryChangedEvent>;
    using Subscribe = std::function<Stream()>;
    // The change watermark of the catalogue the screens show; none when unknown.
    using ShownWatermark = std::function<std::optional<std::string>()>;

    static constexpr int kPauseMs = 300;
    static constexpr int kMostWaitMs = 2000;

    LibraryChangeFeed(Subscribe subscribe, ShownWatermark shown, QObject* parent = nullptr);
    ~LibraryChangeFeed() override;

    // Subscribes, once; a subscription that cannot be made or a stream that fails is logged and
    // leaves the feed quiet.
    void start();

signals:
    void changedElsewhere();

private:
    void report(const protocol::CoreLibraryChangedEvent& event);
    void tell();

    Subscribe subscribe_;
    ShownWatermark shown_;
    std::optional<Stream> stream_;
    QTimer pause_;
    QElapsedTimer pendingSince_;
    std::optional<std::string> latest_;
};

} // namespace vellumora
