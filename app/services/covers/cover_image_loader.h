#pragma once

#include "utils/covers/cover_source.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace vellumora {

// Loads cover images for the views: a file of the covers folder, or a network address through
// the own or the peer disk cache. Images are decoded on worker threads at the width asked for,
// decoded images are kept in a memory cache bounded in bytes, a download is cut beyond a cover's
// size or time and asked again when the server is busy, identical addresses share one download, and
// a request whose every asker went away is dropped (its download aborted, its decoding skipped). A
// network image that cannot be loaded is evicted once from its disk cache. Lives on the interface
// thread; one per process.
class CoverImageLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMemoryCacheBytes = 78643200; // 75 MiB
    static constexpr qint64 kDecodeNowPixels = 16 * 1000 * 1000;
    // A network image beyond this size or still arriving after this time is given up.
    static constexpr qint64 kMaxCoverBytes = 10 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDownloadTime{30000};
    static constexpr qint64 kReadAheadBytes = 256 * 1024;
    static constexpr int kBusyRetries = 3;

    // Held by whoever waits for an image; dropping it withdraws the request.
    class Ticket;
    using Handle = std::shared_ptr<Ticket>;
    // Null image: the cover could not be loaded.
    using Done = std::function<void(const QImage&)>;

    static CoverImageLoader& instance();

    explicit CoverImageLoader(QObject* parent = nullptr);
    ~CoverImageLoader() override;

    // The API client's base address, for "/api" paths (the root sets where it comes from).
    void setApiBaseUrl(std::function<QString()> baseUrl);
    CoverSource resolve(const QString& coverUrl) const;

    // Asks for the source decoded `decodeWidth` pixels wide (never wider than the image). A
    // decoded image already in memory is answered at once, before this returns.
    Handle request(const CoverSource& source, int decodeWidth, bool usePeerCache, Done done);

    // Downloads a network cover into its disk cache unless it is there or on its way, so that a
    // request made soon after only decodes it. Nothing is decoded; other sources are ignored.
    void prefetch(const CoverSource& source, bool usePeerCache);

    // Decodes a cover file of at most `maxFileBytes` and kDecodeNowPixels on this thread into the
    // memory cache unless it is there or on its way, for a view about to be made that must show
    // it in its first frame. False (nothing done) for other sources, bigger files or pictures and
    // files that do not decode.
    bool decodeNow(const CoverSource& source, int decodeWidth, qint64 maxFileBytes);

    // Drops the decoded images of the address (every width) from memory.
    void evictFromMemory(const QString& address);

    // What the loader did, for tests and benchmarks.
    int downloadsStarted() const { return downloadsStarted_; }
    int downloadsAborted() const { return downloadsAborted_; }
    int decodesStarted() const { return decodesStarted_; }

    // Decodes `bytes` (or the file when `bytes` is empty) no wider than `width`.
    static QImage decode(const QString& file, const QByteArray& bytes, int width);

private:
    struct Pending;
    struct Download;

    void start(const QString& key);
    void decodeLater(const QString& key, QString file, QByteArray bytes, bool fromDisk);
    void download(const QString& key);
    Download& startDownload(const QString& address, bool peer);
    void send(const QString& address, const std::shared_ptr<Download>& download);
    // Asks again later when the server answered it is busy (503); false when it did not, or was
    // asked often enough.
    bool retryWhenBusy(const QString& address, const std::shared_ptr<Download>& download,
                       QNetworkReply* reply);
    void onDownloaded(QNetworkReply* reply);
    void finish(const QString& key, const QImage& image, bool failed);
    void ticketDropped(const QString& key);
    bool hasWaiters(const QString& key);

    std::function<QString()> apiBaseUrl_;
    QNetworkAccessManager* network_;
    QCache<QString, QImage> memory_;
    QHash<QString, std::shared_ptr<Pending>> pending_;    // by address and width
    QHash<QString, std::shared_ptr<Download>> downloads_; // by address
    // Downloaded bytes whose file is still being written, by address: another width asked for in
    // the meantime is decoded from them rather than downloaded again.
    QHash<QString, QByteArray> storing_;
    int downloadsStarted_ = 0;
    int downloadsAborted_ = 0;
    int decodesStarted_ = 0;
};

} // namespace vellumora
