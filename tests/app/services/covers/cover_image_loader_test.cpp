/*
 * Drives CoverImageLoader against a loopback HTTP server and a temporary covers folder, checking
 * how it shares, caches, retries, aborts and refuses covers. Each test asks with a source, a width
 * and a flag that picks the own or the peer disk cache, keeps the returned ticket while it wants
 * the answer, and pumps the event loop until the callback has run. Files reach the disk caches
 * later, from pool threads, so they are waited for separately. The cache managers and folder
 * settings are process-wide, which is why the fixture sets them up before each test and resets
 * them afterwards.
 */
#include "app/services/api/api_service_fixture.h"

#include "services/covers/book_cover_cache_manager.h"
#include "services/covers/cover_disk_cache.h"
#include "services/covers/cover_image_loader.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "support/scripted_answer_server.h"
#include "utils/covers/cover_source.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace vellumora;
using namespace std::chrono_literals;
using vellumora::testing::LoopbackServer;

namespace {

// A plain one-colour picture as PNG bytes. The server answers with it, and the covers-folder tests
// decode it again to save it as a file.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Serves /ok.png, /gone.png (404), /garbage.png (not an image), /slow.png (answered once
// released, or after 10 s) and /busy.png (503 with Retry-After: 1 the first time).
class ImageServer
{
public:
    // The picture is 600 x 900, so a decode at width 150 has to come out 150 x 225. The handlers
    // capture this and run on the server's threads, at the same time as the test.
    ImageServer()
        : png_(pngOf(600, 900).toStdString()), server_([this](httplib::Server& s) {
              s.Get("/ok.png", [this](const httplib::Request&, httplib::Response& res) {
                  res.set_content(png_, "image/png");
              });
              s.Get("/busy.png", [this](const httplib::Request&, httplib::Response& res) {
                  // The post-increment lets only the first request see 0 and get the 503; the
                  // second sees 1 and gets the picture. The counter is atomic because handlers can
                  // run on different threads.
                  if (busy_++ == 0) {
                      res.status = 503;
                      res.set_header("Retry-After", "1");
                      return;
                  }
                  res.set_content(png_, "image/png");
              });
              s.Get("/gone.png",
                    [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
              s.Get("/garbage.png", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("nope", "image/png");
              });
              s.Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
                  std::unique_lock lock(mutex_);
                  // The wait gives up the mutex while it sleeps. Because it tests release_ first,
                  // a release that came before the request is not lost, and after 10 s the picture
                  // is sent anyway.
                  released_.wait_for(lock, 10s, [this] { return release_; });
                  res.set_content(png_, "image/png");
              });
          })
    {
    }
    ~ImageServer()
    {
        // Wakes a handler still parked in /slow.png before the server is stopped; otherwise it
        // could hold its thread for up to 10 s.
        release();
        server_.stop();
    }
    // Lets /slow.png answer.
    void release()
    {
        {
            // Set under the mutex, so a handler cannot check the flag, miss the change and then
            // sleep through the notification. The flag is never cleared: later requests for
            // /slow.png are answered at once.
            std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    QString url(const char* path) const { return server_.base() + QLatin1String(path); }
    int hits(const std::string& path) const { return server_.hits(path); }

private:
    std::string png_;
    std::atomic<int> busy_{0};
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    // Declared last, so it is built after the picture, counter, mutex and flag that its handlers
    // use, and destroyed before them.
    LoopbackServer server_;
};

// The most the kernel may hold of a loopback answer that nobody reads any more: the reader's
// receive buffer and the writer's send buffer at their largest (net.ipv4.tcp_rmem, tcp_wmem).
std::size_t socketBuffersAtMost()
{
    std::size_t total = 0;
    // Each file holds three numbers: minimum, default and maximum. simplified() turns the tabs
    // into single spaces and section 2 takes the third, so "4096 131072 6291456" adds 6291456. A
    // file that cannot be opened adds nothing, which makes the bound tighter.
    for (const char* limits : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
        QFile file(QString::fromLatin1(limits));
        if (file.open(QIODevice::ReadOnly))
            total +=
                QString::fromLatin1(file.readAll()).simplified().section(' ', 2, 2).toULongLong();
    }
    return total;
}

// Pumps this thread's event loop until the condition holds or the time is up. The condition is
// evaluated again and again, so it must have no side effects.
bool waitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so that a condition met during the last round still counts after the time
    // has run out.
    return done();
}

class CoverImageLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CoverDiskCache::setTemporaryDirectory(temp_.path());
        CoverSource::setCoversFolder(temp_.path() + "/covers");
        BookCoverCacheManager::resetForTests();
        PeerBookCoverCacheManager::resetForTests();
        // The two hooks record which address was evicted from which cache, so a test can tell the
        // own cache's evictions from the peer cache's.
        BookCoverCacheManager::setRemoveFileImpl([this](const QString& a) { ownEvicted_ << a; });
        PeerBookCoverCacheManager::setRemoveFileImpl(
            [this](const QString& a) { peerEvicted_ << a; });
    }
    void TearDown() override
    {
        // Has to come before the resets: a worker may still be storing a file in the folders that
        // the following lines take away.
        QThreadPool::globalInstance()->waitForDone(); // files still being written
        BookCoverCacheManager::resetForTests();
        PeerBookCoverCacheManager::resetForTests();
        CoverDiskCache::setTemporaryDirectory({});
        CoverSource::setCoversFolder({});
    }
    CoverSource network(const char* path)
    {
        return {CoverSource::Kind::Network, server_.url(path)};
    }

    // Members are destroyed in reverse order: the loader goes before the server it downloads from,
    // and the directory goes last.
    QTemporaryDir temp_;
    ImageServer server_;
    CoverImageLoader loader_;
    QStringList ownEvicted_, peerEvicted_;
};

TEST_F(CoverImageLoaderTest, SameAddressSharesOneDownloadAndLaterAsksHitMemoryThenDisk)
{
    QList<QImage> got;
    // Both tickets stay in variables until the answers are in, since giving one up withdraws its
    // request.
    auto first =
        loader_.request(network("/ok.png"), 150, false, [&](const QImage& i) { got << i; });
    auto second =
        loader_.request(network("/ok.png"), 150, false, [&](const QImage& i) { got << i; });
    ASSERT_TRUE(waitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(server_.hits("/ok.png"), 1);
    EXPECT_EQ(got[0].size(), QSize(150, 225)) << "decoded at the width asked for";

    QImage again;
    // The ticket can be discarded here because the callback runs before request() returns; no
    // event loop turns before the check below.
    loader_.request(network("/ok.png"), 150, false, [&](const QImage& i) { again = i; });
    EXPECT_EQ(again.width(), 150) << "answered from memory at once";

    // The file reaches the disk cache from a worker, after the image was handed out.
    ASSERT_TRUE(waitFor([&] {
        return BookCoverCacheManager::instance().freshFile(server_.url("/ok.png")).has_value();
    }));
    // Only a 150 wide picture has been decoded so far, so width 300 needs a new decode, yet no
    // second download.
    QImage wider;
    auto third =
        loader_.request(network("/ok.png"), 300, false, [&](const QImage& i) { wider = i; });
    ASSERT_TRUE(waitFor([&] { return !wider.isNull(); }));
    EXPECT_EQ(wider.width(), 300);
    EXPECT_EQ(server_.hits("/ok.png"), 1)
        << "another width comes from the bytes being stored or from the disk cache";
    // The file is written on a worker beside the decoding.
    EXPECT_TRUE(waitFor([&] {
        return BookCoverCacheManager::instance().freshFile(server_.url("/ok.png")).has_value();
    }));
    // Every request here passed false, so the file belongs to the own cache and the peer cache
    // must not have it.
    EXPECT_FALSE(PeerBookCoverCacheManager::instance()->freshFile(server_.url("/ok.png")));
    EXPECT_TRUE(ownEvicted_.isEmpty());
}

TEST_F(CoverImageLoaderTest, AFetchedAheadCoverIsDownloadedOnceIntoItsDiskCache)
{
    // Asked for while the download fetched ahead is still under way: it waits for those bytes.
    loader_.prefetch(network("/ok.png"), false);
    QImage got;
    auto ticket =
        loader_.request(network("/ok.png"), 150, false, [&](const QImage& i) { got = i; });
    ASSERT_TRUE(waitFor([&] { return !got.isNull(); }));
    EXPECT_EQ(got.width(), 150);
    ASSERT_TRUE(waitFor([&] {
        return BookCoverCacheManager::instance().freshFile(server_.url("/ok.png")).has_value();
    }));
    // On disk already, or a file of the covers folder: nothing is fetched.
    loader_.prefetch(network("/ok.png"), false);
    loader_.prefetch({CoverSource::Kind::File, temp_.path() + "/covers/a.png"}, false);
    // Fetched ahead into the peer cache, then decoded from it without a second download.
    loader_.prefetch(network("/slow.png"), true);
    // The prefetch can only finish once /slow.png is allowed to answer.
    server_.release();
    ASSERT_TRUE(waitFor([&] {
        return PeerBookCoverCacheManager::instance()
            ->freshFile(server_.url("/slow.png"))
            .has_value();
    }));
    QImage slow;
    auto slowTicket =
        loader_.request(network("/slow.png"), 100, true, [&](const QImage& i) { slow = i; });
    ASSERT_TRUE(waitFor([&] { return !slow.isNull(); }));
    EXPECT_EQ(server_.hits("/ok.png"), 1);
    EXPECT_EQ(server_.hits("/slow.png"), 1);
    // Four prefetches and two requests come down to two downloads, one for each address on the
    // server.
    EXPECT_EQ(loader_.downloadsStarted(), 2);
    EXPECT_FALSE(BookCoverCacheManager::instance().freshFile(server_.url("/slow.png")));
}

TEST_F(CoverImageLoaderTest, AFailedCoverIsEvictedOnceFromItsOwnCache)
{
    int answers = 0;
    // Starts as a real picture, so finding it null later proves that the callback delivered a null
    // image.
    QImage last(1, 1, QImage::Format_RGB32);
    auto done = [&](const QImage& i) {
        ++answers;
        last = i;
    };
    auto a = loader_.request(network("/gone.png"), 100, true, done);
    ASSERT_TRUE(waitFor([&] { return answers == 1; }));
    EXPECT_TRUE(last.isNull());
    auto b = loader_.request(network("/gone.png"), 100, true, done);
    ASSERT_TRUE(waitFor([&] { return answers == 2; }));
    EXPECT_EQ(server_.hits("/gone.png"), 2) << "a failure is not remembered in memory";
    // Two failures of the same address lead to a single eviction, and from the peer cache, because
    // the requests passed true.
    EXPECT_EQ(peerEvicted_, QStringList{server_.url("/gone.png")}) << "once per run";
    EXPECT_TRUE(ownEvicted_.isEmpty());

    // This one arrives with a good status and fails only when decoded. With false, the eviction
    // goes to the own cache.
    auto c = loader_.request(network("/garbage.png"), 100, false, done);
    ASSERT_TRUE(waitFor([&] { return answers == 3; }));
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(ownEvicted_, QStringList{server_.url("/garbage.png")});
}

TEST_F(CoverImageLoaderTest, ARequestNobodyWaitsForAnyMoreIsDropped)
{
    bool answered = false;
    auto ticket =
        loader_.request(network("/slow.png"), 100, false, [&](const QImage&) { answered = true; });
    // Waits until the server has the request, so that the ticket is dropped in the middle of a
    // download and not before it began.
    ASSERT_TRUE(waitFor([&] { return server_.hits("/slow.png") == 1; }));
    ticket.reset();
    ASSERT_TRUE(waitFor([&] { return loader_.downloadsAborted() == 1; }));
    // One more round of events, to let through an answer that might already be queued.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(ownEvicted_.isEmpty()) << "a withdrawn request is no failure";
}

// A server too busy for the moment (the local server fetching peers' covers a few at a time) is
// asked again after the wait it names.
TEST_F(CoverImageLoaderTest, ABusyServerIsAskedAgainAfterItsWait)
{
    QImage got;
    auto ticket =
        loader_.request(network("/busy.png"), 100, false, [&](const QImage& i) { got = i; });
    // The answer takes at least the second named by Retry-After, well within the 10 s that waitFor
    // allows.
    ASSERT_TRUE(waitFor([&] { return !got.isNull(); }));
    EXPECT_EQ(server_.hits("/busy.png"), 2);
    EXPECT_TRUE(ownEvicted_.isEmpty());
}

// An image beyond a cover's size, announced or sent without end, is given up: nothing is decoded
// or kept, and the download stops near the limit.
TEST_F(CoverImageLoaderTest, AnImageBeyondTheLimitIsGivenUp)
{
    using vellumora::testing::ScriptedAnswerServer;
    // The first answer announces one byte more than the limit; the second never ends, so only
    // counting the received bytes can stop it.
    for (const auto& script :
         {ScriptedAnswerServer::sized(CoverImageLoader::kMaxCoverBytes + 1, "image/png"),
          ScriptedAnswerServer::endless("image/png")}) {
        const ScriptedAnswerServer huge(script);
        const QString address = QString::fromStdString(huge.url()) + "/cover.png";
        bool answered = false;
        QImage got(1, 1, QImage::Format_RGB32);
        auto ticket = loader_.request({CoverSource::Kind::Network, address}, 100, false,
                                      [&](const QImage& i) {
                                          answered = true;
                                          got = i;
                                      });
        ASSERT_TRUE(waitFor([&] { return answered; }));
        EXPECT_TRUE(got.isNull());
        // What the server wrote beyond the limit and the read-ahead waits in socket buffers.
        EXPECT_LT(huge.sent(), std::size_t(CoverImageLoader::kMaxCoverBytes +
                                           CoverImageLoader::kReadAheadBytes) +
                                   socketBuffersAtMost());
        // A file could still be on its way to disk, so the pool is drained before its absence is
        // checked.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_FALSE(BookCoverCacheManager::instance().freshFile(address));
    }
}

TEST_F(CoverImageLoaderTest, FilesOfTheCoversFolderAreDecodedAndOthersRefused)
{
    // The fixture only names the covers folder; a test that needs files in it has to create it.
    QDir().mkpath(temp_.path() + "/covers");
    const QString file = temp_.path() + "/covers/7.png";
    ASSERT_TRUE(QImage::fromData(pngOf(400, 600)).save(file));
    QImage got;
    auto t = loader_.request(CoverSource::resolve(file, {}, 0), 80, false,
                             [&](const QImage& i) { got = i; });
    ASSERT_TRUE(waitFor([&] { return !got.isNull(); }));
    // 400 x 600 at width 80 keeps its shape: 600 * 80 / 400 = 120.
    EXPECT_EQ(got.size(), QSize(80, 120));

    bool refused = false;
    // The path lies beside the covers folder, not in it. The null image is delivered before
    // request() returns, so nothing is waited for.
    loader_.request(CoverSource::resolve(temp_.path() + "/elsewhere.png", {}, 0), 80, false,
                    [&](const QImage& i) { refused = i.isNull(); });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(ownEvicted_.isEmpty()) << "files touch no cache";
}

TEST_F(CoverImageLoaderTest, ACoverFileDecodedAtOnceIsAnsweredFromMemoryAndNotDecodedAgain)
{
    QDir().mkpath(temp_.path() + "/covers");
    const QString file = temp_.path() + "/covers/8.png";
    ASSERT_TRUE(QImage::fromData(pngOf(400, 600)).save(file));
    const CoverSource source = CoverSource::resolve(file, {}, 0);
    // The last argument is the largest file size accepted. One byte less than the file refuses it
    // without starting a decode; exactly its size, as below, is enough.
    EXPECT_FALSE(loader_.decodeNow(source, 80, QFileInfo(file).size() - 1)) << "too big";
    EXPECT_EQ(loader_.decodesStarted(), 0);

    ASSERT_TRUE(loader_.decodeNow(source, 80, QFileInfo(file).size()));
    EXPECT_TRUE(loader_.decodeNow(source, 80, QFileInfo(file).size())) << "already there";
    QImage got;
    const auto ticket = loader_.request(source, 80, false, [&](const QImage& i) { got = i; });
    EXPECT_EQ(got.size(), QSize(80, 120)) << "answered before the request returns";
    // Two successful decodeNow calls and one request share a single decode.
    EXPECT_EQ(loader_.decodesStarted(), 1);

    // Only files: a download, a refused path, a file that does not decode or a huge picture are
    // left alone.
    const QString broken = temp_.path() + "/covers/9.png";
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not an image");
    // Closed before the loop, so that the bytes are on disk when the loader opens the file.
    out.close();
    const QString huge = temp_.path() + "/covers/10.png";
    // 4100 x 4100 is 16,810,000 pixels, but a single colour compresses to little, so it is the
    // dimensions that get it refused and not the 1 MiB size limit used below.
    QImage plain(4100, 4100, QImage::Format_RGB32);
    plain.fill(Qt::white);
    ASSERT_TRUE(plain.save(huge)); // a small file of 16.8 million pixels
    for (const CoverSource& other :
         {network("/a.png"), CoverSource::resolve(temp_.path() + "/elsewhere.png", {}, 0),
          CoverSource::resolve(broken, {}, 0), CoverSource::resolve(huge, {}, 0)})
        EXPECT_FALSE(loader_.decodeNow(other, 80, 1 << 20)) << other.address.toStdString();
    // The network source was turned down without the server being asked.
    EXPECT_EQ(server_.hits("/a.png"), 0);
}

} // namespace
