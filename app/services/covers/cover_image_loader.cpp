/*
 * Answers requests for covers from memory, a local file, a disk cache or the network. Each address
 * and width pair has one entry in pending_ with its waiters, while downloads_ and storing_ go by
 * address alone, so several widths share the same bytes. A request goes through start, which picks
 * the source, and ends in finish, which fills the memory cache and calls the waiters. The maps are
 * touched on the loader's thread; workers get copies and hand back an image. Waiters are held
 * weakly, so dropping a ticket is what cancels work.
 */
#include "services/covers/cover_image_loader.h"

#include "services/api/api_service.h"
#include "services/covers/book_cover_cache_manager.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "services/http/reply_bounds.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace vellumora {

namespace {

// The width comes first because it cannot contain a bar: the first bar then ends it even if the
// address has bars of its own. Width 180 and address "a|b.jpg" give "180|a|b.jpg".
QString keyOf(const QString& address, int width)
{
    return QString::number(width) + '|' + address;
}

QString addressOfKey(const QString& key)
{
    return key.mid(key.indexOf('|') + 1);
}

int widthOfKey(const QString& key)
{
    return key.left(key.indexOf('|')).toInt();
}

// Runs `work` on the worker pool and hands its image to `then` on the loader's thread.
template <class Work, class Then> void runOnWorker(QObject* context, Work work, Then then)
{
    // The watcher is a child of the context, so if the loader goes away first, the result is
    // dropped and `then` is not called. The signal is connected before the future is set so that a
    // quick result is not missed.
    auto* watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, context, [watcher, then] {
        then(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

// One asker's share in a request. The caller owns it through the handle and the loader keeps only
// a weak pointer, so its lifetime says whether the image is still wanted.
class CoverImageLoader::Ticket
{
public:
    Ticket(CoverImageLoader* loader, QString key, Done done)
        : loader_(loader), key_(std::move(key)), done_(std::move(done))
    {
    }
    ~Ticket()
    {
        if (loader_) {
            // Queued, since a handle may be dropped inside a done callback while the loader is
            // walking its lists. The loader is checked again when the call runs, as it may be gone
            // by then.
            QMetaObject::invokeMethod(
                loader_.data(),
                [l = loader_, k = key_] {
                    if (l)
                        l->ticketDropped(k);
                },
                Qt::QueuedConnection);
        }
    }
    void deliver(const QImage& image) const
    {
        if (done_)
            done_(image);
    }

private:
    QPointer<CoverImageLoader> loader_;
    QString key_;
    Done done_;
};

// The work for one key. The first request sets the source and the choice of cache; later ones for
// the same key only add a waiter.
struct CoverImageLoader::Pending
{
    CoverSource source;
    bool peer = false;
    std::vector<std::weak_ptr<Ticket>> waiters;
};

struct CoverImageLoader::Download
{
    // Null while a busy server is being waited for.
    QPointer<QNetworkReply> reply;
    // The pending keys to answer from these bytes; empty for a prefetch nobody has joined yet.
    QStringList keys;
    bool peer = false;
    // What arrived so far, taken as it comes so that the reply never holds more than a little.
    QByteArray bytes;
    // Times the server was too busy to answer.
    int busyRetries = 0;
};

CoverImageLoader& CoverImageLoader::instance()
{
    // Created on first use and not deleted, so it takes no part in the destruction of statics at
    // exit.
    static CoverImageLoader* loader = new CoverImageLoader();
    return *loader;
}

CoverImageLoader::CoverImageLoader(QObject* parent)
    : QObject(parent), network_(new QNetworkAccessManager(this))
{
    memory_.setMaxCost(kMemoryCacheBytes);
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // This limits a stall without any data, in milliseconds; the total time is bounded per reply
    // in send.
    network_->setTransferTimeout(30000);
}

CoverImageLoader::~CoverImageLoader() = default;

void CoverImageLoader::setApiBaseUrl(std::function<QString()> baseUrl)
{
    apiBaseUrl_ = std::move(baseUrl);
}

CoverSource CoverImageLoader::resolve(const QString& coverUrl) const
{
    return CoverSource::resolve(coverUrl, apiBaseUrl_ ? apiBaseUrl_() : QString(),
                                ApiService::httpPort());
}

QImage CoverImageLoader::decode(const QString& file, const QByteArray& bytes, int width)
{
    QBuffer buffer;
    QImageReader reader;
    if (bytes.isEmpty()) {
        reader.setFileName(file);
    } else {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    }
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Only shrinks: 1000 by 1500 at width 200 is read as 200 by 300, while a narrower picture
    // keeps its size.
    if (width > 0 && size.isValid() && size.width() > width) {
        const int height =
            std::max(1, int(std::lround(double(size.height()) * width / size.width())));
        reader.setScaledSize(QSize(width, height));
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

CoverImageLoader::Handle CoverImageLoader::request(const CoverSource& source, int decodeWidth,
                                                   bool usePeerCache, Done done)
{
    // A null handle means there is nothing to wait for: done has already been called, here with a
    // null image and below with the cached one.
    if (source.kind != CoverSource::Kind::File && source.kind != CoverSource::Kind::Network) {
        if (done)
            done(QImage());
        return nullptr;
    }
    const QString key = keyOf(source.address, std::max(decodeWidth, 1));
    if (const QImage* cached = memory_.object(key)) {
        if (done)
            done(*cached);
        return nullptr;
    }
    auto ticket = std::make_shared<Ticket>(this, key, std::move(done));
    auto& pending = pending_[key];
    const bool fresh = !pending;
    if (fresh) {
        pending = std::make_shared<Pending>();
        pending->source = source;
        pending->peer = usePeerCache;
    }
    // The waiter must be in place before start, because decodeLater drops a key that has none.
    pending->waiters.push_back(ticket);
    if (fresh)
        start(key);
    return ticket;
}

bool CoverImageLoader::decodeNow(const CoverSource& source, int decodeWidth, qint64 maxFileBytes)
{
    if (source.kind != CoverSource::Kind::File)
        return false;
    // Built just as in request, so that the request made later finds this image in memory.
    const QString key = keyOf(source.address, std::max(decodeWidth, 1));
    if (memory_.contains(key) || pending_.contains(key))
        return true;
    const QFileInfo file(source.address);
    if (!file.isFile() || file.size() > maxFileBytes)
        return false;
    // A small file can still hold a huge picture: its header tells, without decoding.
    const QSize pixels = QImageReader(source.address).size();
    // The product is taken in 64 bits so that huge sides cannot overflow. 4000 by 4000 is exactly
    // the limit and still passes.
    if (!pixels.isValid() || qint64(pixels.width()) * pixels.height() > kDecodeNowPixels)
        return false;
    ++decodesStarted_;
    const QImage image = decode(source.address, {}, widthOfKey(key));
    if (image.isNull())
        return false;
    // The cache owns the image and counts its bytes as cost, capped to what an int holds. A 200 by
    // 300 image costs 240000, so about 327 of them fit.
    memory_.insert(key, new QImage(image), int(std::min<qint64>(image.sizeInBytes(), INT_MAX)));
    return true;
}

void CoverImageLoader::start(const QString& key)
{
    const auto pending = pending_.value(key);
    if (!pending)
        return;
    if (pending->source.kind == CoverSource::Kind::File) {
        decodeLater(key, pending->source.address, {}, false);
        return;
    }
    // A network cover: first the disk cache, on a worker.
    const QString address = pending->source.address;
    // Bytes still being written are looked for before the disk, where the file may not be complete
    // yet.
    if (const auto stored = storing_.constFind(address); stored != storing_.cend()) {
        decodeLater(key, {}, *stored, false);
        return;
    }
    // On its way already (fetched ahead): this width waits for the same bytes.
    if (const auto download = downloads_.value(address)) {
        download->keys << key;
        return;
    }
    const int width = widthOfKey(key);
    std::shared_ptr<CoverDiskCache> peerCache;
    if (pending->peer)
        peerCache = PeerBookCoverCacheManager::instance();
    CoverDiskCache* cache = peerCache ? peerCache.get() : &BookCoverCacheManager::instance();
    ++decodesStarted_;
    // The worker holds peerCache as well as the raw pointer, which keeps the peer cache alive
    // until the read is over. A missing file and one that does not decode both give a null image,
    // and both lead to a download.
    runOnWorker(
        this,
        [cache, peerCache, address, width] {
            const auto file = cache->freshFile(address);
            return file ? decode(*file, {}, width) : QImage();
        },
        [this, key](const QImage& image) {
            if (!image.isNull())
                finish(key, image, false);
            else if (pending_.contains(key))
                download(key);
        });
}

void CoverImageLoader::decodeLater(const QString& key, QString file, QByteArray bytes,
                                   bool fromDownload)
{
    Q_UNUSED(fromDownload);
    // Everyone may have left since the request was made; the entry is removed so that a later
    // request starts afresh.
    if (!hasWaiters(key)) {
        pending_.remove(key);
        return;
    }
    const int width = widthOfKey(key);
    ++decodesStarted_;
    runOnWorker(
        this, [file, bytes, width] { return decode(file, bytes, width); },
        [this, key](const QImage& image) { finish(key, image, image.isNull()); });
}

void CoverImageLoader::download(const QString& key)
{
    if (!hasWaiters(key)) {
        pending_.remove(key);
        return;
    }
    const auto pending = pending_.value(key);
    // If another width started this download in the meantime, startDownload returns that one and
    // the key simply joins it.
    startDownload(pending->source.address, pending->peer).keys << key;
}

CoverImageLoader::Download& CoverImageLoader::startDownload(const QString& address, bool peer)
{
    auto& download = downloads_[address];
    if (download)
        return *download;
    download = std::make_shared<Download>();
    download->peer = peer;
    send(address, download);
    return *download;
}

void CoverImageLoader::send(const QString& address, const std::shared_ptr<Download>& download)
{
    QNetworkRequest request{QUrl(address)};
    QNetworkReply* reply = network_->get(request);
    reply->setProperty("coverAddress", address);
    // Cut beyond a cover's size or time: the reply then ends with an error, and nothing of it
    // is kept. The bytes are taken as they come, and the reply reads no further ahead than its
    // small buffer, so that an endless answer is stopped near the limit.
    const auto* bounds = new ReplyBounds(reply, kMaxCoverBytes, kDownloadTime);
    reply->setReadBufferSize(kReadAheadBytes);
    // A retry reuses the same Download, so what the busy answer brought must not end up in front
    // of the cover.
    download->bytes.clear();
    connect(reply, &QNetworkReply::readyRead, this, [reply, bounds, d = download] {
        if (bounds->cut())
            return;
        d->bytes += reply->readAll();
        // Clearing the bytes frees them at once, and the abort ends the reply with an error, which
        // onDownloaded treats as a failed cover.
        if (d->bytes.size() > kMaxCoverBytes) {
            d->bytes.clear();
            if (abortable(*reply))
                reply->abort();
        }
    });
    download->reply = reply;
    ++downloadsStarted_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onDownloaded(reply); });
}

bool CoverImageLoader::retryWhenBusy(const QString& address,
                                     const std::shared_ptr<Download>& download,
                                     QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With kBusyRetries at 3 an address is sent at most four times; after that the 503 is handled
    // as any other failure.
    if (status != 503 || download->busyRetries >= kBusyRetries)
        return false;
    // The local server fetches only a few peers' covers at once and turns the others away for
    // a moment: asked again after the wait it names (a few seconds at most).
    ++download->busyRetries;
    download->reply = nullptr;
    download->bytes.clear();
    // A header that is missing or not a plain number reads as 0 and becomes 1 second; 30 becomes
    // 5.
    const int seconds = std::clamp(reply->rawHeader("Retry-After").toInt(), 1, 5);
    QTimer::singleShot(std::chrono::seconds(seconds), this,
                       [this, address, weak = std::weak_ptr<Download>(download)] {
                           const auto again = weak.lock();
                           // Comparing the object, not just the address, also stops this timer
                           // when the download was withdrawn and a new one for the same address
                           // has begun.
                           if (!again || downloads_.value(address) != again)
                               return; // withdrawn meanwhile
                           send(address, again);
                       });
    return true;
}

void CoverImageLoader::prefetch(const CoverSource& source, bool usePeerCache)
{
    if (source.kind != CoverSource::Kind::Network)
        return;
    const QString address = source.address;
    if (downloads_.contains(address) || storing_.contains(address))
        return;
    std::shared_ptr<CoverDiskCache> peerCache;
    if (usePeerCache)
        peerCache = PeerBookCoverCacheManager::instance();
    CoverDiskCache* cache = peerCache ? peerCache.get() : &BookCoverCacheManager::instance();
    // Only a look at the file's date, here rather than on a worker: the interface thread is
    // about to build the view that asks for the cover, and the download must start before it.
    if (!cache->freshFile(address))
        startDownload(address, usePeerCache);
}

void CoverImageLoader::onDownloaded(QNetworkReply* reply)
{
    reply->deleteLater();
    // The address asked for is kept as a property because the reply's own URL changes with
    // redirects, and downloads_ is keyed by the original.
    const QString address = reply->property("coverAddress").toString();
    const auto download = downloads_.value(address);
    if (!download || download->reply != reply)
        return; // withdrawn
    // Comes before the removal below: during the wait the entry stays in downloads_, so its keys
    // are kept and new widths can still join.
    if (retryWhenBusy(address, download, reply))
        return;
    // Removed before any callback runs, so a done that asks again cannot add to the key list while
    // it is being walked.
    downloads_.remove(address);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString finalAddress = reply->url().toString();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        if (download->peer)
            PeerBookCoverCacheManager::evictOnce(finalAddress);
        else
            BookCoverCacheManager::evictOnce(finalAddress);
        // The eviction is done already, so the keys finish without the failed flag, which would
        // evict again.
        for (const QString& key : std::as_const(download->keys))
            finish(key, {}, false);
        return;
    }
    const QByteArray bytes = download->bytes + reply->readAll();
    std::shared_ptr<CoverDiskCache> peerCache;
    if (download->peer)
        peerCache = PeerBookCoverCacheManager::instance();
    CoverDiskCache* cache = peerCache ? peerCache.get() : &BookCoverCacheManager::instance();
    // The file is written once; each width waiting is decoded from the bytes.
    storing_.insert(address, bytes);
    runOnWorker(
        this,
        [cache, peerCache, address, bytes] {
            cache->store(address, bytes);
            return QImage();
        },
        [this, address](const QImage&) { storing_.remove(address); });
    for (const QString& key : std::as_const(download->keys))
        decodeLater(key, {}, bytes, true);
}

void CoverImageLoader::finish(const QString& key, const QImage& image, bool failed)
{
    // Taken out first, so a callback that asks for the same key gets a new entry, or the image
    // from memory if it loaded. An image nobody waits for any more is still cached.
    const auto pending = pending_.take(key);
    if (!image.isNull())
        memory_.insert(key, new QImage(image), int(std::min<qint64>(image.sizeInBytes(), INT_MAX)));
    if (failed && pending && pending->source.kind == CoverSource::Kind::Network) {
        // Bytes that do not decode: the stored file goes too, so the next attempt downloads.
        if (pending->peer)
            PeerBookCoverCacheManager::evictOnce(pending->source.address);
        else
            BookCoverCacheManager::evictOnce(pending->source.address);
    }
    if (!pending)
        return;
    for (const auto& waiter : pending->waiters) {
        // Locking keeps the ticket alive during its callback and skips one that an earlier
        // callback dropped.
        if (const auto ticket = waiter.lock())
            ticket->deliver(image);
    }
}

bool CoverImageLoader::hasWaiters(const QString& key)
{
    const auto pending = pending_.value(key);
    if (!pending)
        return false;
    auto& waiters = pending->waiters;
    // Expired waiters are pruned here, so asking also tidies the list.
    waiters.erase(std::remove_if(waiters.begin(), waiters.end(),
                                 [](const std::weak_ptr<Ticket>& w) { return w.expired(); }),
                  waiters.end());
    return !waiters.empty();
}

void CoverImageLoader::ticketDropped(const QString& key)
{
    if (hasWaiters(key))
        return;
    const QString address = addressOfKey(key);
    const auto download = downloads_.value(address);
    if (!download)
        return; // a disk read or a decode: its result is skipped or kept in memory
    // The download serves several widths and goes on as long as one of them is still wanted.
    for (const QString& other : std::as_const(download->keys)) {
        if (hasWaiters(other))
            return;
    }
    // Must come before the abort, which can emit finished at once: onDownloaded then finds no
    // entry and leaves quietly.
    downloads_.remove(address);
    for (const QString& other : std::as_const(download->keys))
        pending_.remove(other);
    if (download->reply) {
        ++downloadsAborted_;
        if (abortable(*download->reply))
            download->reply->abort();
    }
}

void CoverImageLoader::evictFromMemory(const QString& address)
{
    const QString suffix = '|' + address;
    // keys() returns a copy, so removing inside the loop is fine. The suffix alone is not enough:
    // "|b.jpg" also ends "180|a|b.jpg", whose address is "a|b.jpg".
    for (const QString& key : memory_.keys()) {
        if (key.endsWith(suffix) && addressOfKey(key) == address)
            memory_.remove(key);
    }
}

} // namespace vellumora
