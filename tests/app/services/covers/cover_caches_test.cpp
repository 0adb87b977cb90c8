/*
 * Tests the on-disk cover caches, for own books and for peers, and the rule that decides where a
 * cover may be loaded from. The cache managers are static, so their fixture points them at a
 * temporary folder and resets them around each test. File ages are set by hand, which makes
 * eviction order and expiry predictable without waiting. CoverSource is tested separately against
 * a folder of its own: it turns a stored text into a network address, a file or a refusal.
 */
#include "services/covers/book_cover_cache_manager.h"
#include "services/covers/cover_disk_cache.h"
#include "services/covers/peer_book_cover_cache_manager.h"
#include "utils/covers/cover_source.h"

#include "support/await_task.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumora;
using vellumora::testing::awaitTask;

namespace {

constexpr qint64 kMb = 1048576;

// A sparse file of `bytes` whose modification time is `minutesAgo` in the past: a folder of
// 111 MB costs nothing on disk.
void sparseFile(const QString& path, qint64 bytes, int minutesAgo)
{
    // The time is set while the file is still open, as setFileTime requires, and after the resize,
    // which would otherwise renew it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(bytes));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo),
                                 QFileDevice::FileModificationTime));
}

class CoverCachesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        // Set before the resets, so that caches created afterwards land in the temporary folder.
        CoverDiskCache::setTemporaryDirectory(temp_.path());
        BookCoverCacheManager::resetForTests();
        PeerBookCoverCacheManager::resetForTests();
    }
    void TearDown() override
    {
        BookCoverCacheManager::resetForTests();
        PeerBookCoverCacheManager::resetForTests();
        CoverDiskCache::setTemporaryDirectory({});
    }
    QString peerFolder() const { return PeerBookCoverCacheManager::cacheDirectory(); }

    QTemporaryDir temp_;
};

// The cap has a margin of a tenth before anything is deleted. With a cap of 100 MB, 105 MB stays
// as it is, but 111 MB is over 110 and is cut back to 100, not to 110. With a cap of 50 MB the
// margin ends at 55, so 56 MB is cut to 50.
TEST_F(CoverCachesTest, PeerCapIsEnforcedFromDiskOnlyBeyondTenPercent)
{
    struct Case
    {
        int capMb;
        qint64 onDiskMb;
        qint64 expectedAtMostMb;
        int filesLeft;
    };
    // Files of 1 MB each; the oldest go first.
    for (const Case c :
         {Case{100, 105, 105, 105}, Case{100, 111, 100, 100}, Case{50, 56, 50, 50}}) {
        SCOPED_TRACE(c.onDiskMb);
        // Files left by the previous case would distort both the size and the count.
        QDir(peerFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(peerFolder() + "/nested"));
        // Even numbers go to the nested folder and odd ones to the top, so the age order runs
        // across both. f0 is 1000 minutes old and each following file a minute younger.
        for (int i = 0; i < c.onDiskMb; ++i) {
            const QString folder = i % 2 ? peerFolder() : peerFolder() + "/nested";
            sparseFile(folder + QStringLiteral("/f%1").arg(i), kMb, 1000 - i);
        }
        // Setting the cap also enforces it; no separate call is made.
        awaitTask(PeerBookCoverCacheManager::configure(c.capMb));
        EXPECT_EQ(awaitTask(PeerBookCoverCacheManager::diskSizeBytes()), c.expectedAtMostMb * kMb);
        const qsizetype kept = QDir(peerFolder()).entryList(QDir::Files).size() +
                               QDir(peerFolder() + "/nested").entryList(QDir::Files).size();
        EXPECT_EQ(kept, c.filesLeft);
        if (c.onDiskMb > c.filesLeft) {
            EXPECT_FALSE(QFile::exists(peerFolder() + "/nested/f0")) << "the oldest goes first";
            // For 111 files this is f110, an even number and so in the nested folder.
            const qint64 newest = c.onDiskMb - 1;
            EXPECT_TRUE(QFile::exists((newest % 2 ? peerFolder() : peerFolder() + "/nested") +
                                      QStringLiteral("/f%1").arg(newest)));
        }
    }
}

TEST_F(CoverCachesTest, SizeSkipsLinksAndAMissingFolderIsEmpty)
{
    EXPECT_EQ(awaitTask(PeerBookCoverCacheManager::diskSizeBytes()), 0);
    awaitTask(PeerBookCoverCacheManager::enforceCapFromDisk()); // no folder: nothing to do
    ASSERT_TRUE(QDir().mkpath(peerFolder()));
    // Lies outside the cache folder and is reached only through the two links below, one to the
    // file and one to its directory.
    QTemporaryDir outside;
    sparseFile(outside.path() + "/big", 500 * kMb, 0);
    ASSERT_TRUE(QFile::link(outside.path() + "/big", peerFolder() + "/link"));
    ASSERT_TRUE(QFile::link(outside.path(), peerFolder() + "/dirlink"));
    sparseFile(peerFolder() + "/a", 3 * kMb, 0);
    // Only the real 3 MB file counts; following either link would add 500 MB.
    EXPECT_EQ(awaitTask(PeerBookCoverCacheManager::diskSizeBytes()), 3 * kMb);
    // Counting the link targets would put the folder far above 50 MB and start an eviction, which
    // must not reach the file outside.
    awaitTask(PeerBookCoverCacheManager::configure(50));
    EXPECT_TRUE(QFile::exists(outside.path() + "/big")) << "links are never followed";
}

TEST_F(CoverCachesTest, ObjectLimitFollowsTheCapAndRunningLoadsKeepTheirInstance)
{
    // The limit is 25.6 objects for each megabyte: 50 gives 1280 and 500 gives 12800.
    for (const auto [cap, limit] : {std::pair{50, 1280}, {100, 2560}, {200, 5120}, {500, 12800}})
        EXPECT_EQ(PeerBookCoverCacheManager::objectLimitFor(cap), limit);
    // Holding the old instance stands for a load still running while the cap changes. configure()
    // puts a new instance in place and leaves this one with its limit of 2560, the value for a 100
    // MB cap.
    const auto before = PeerBookCoverCacheManager::instance();
    EXPECT_EQ(before->maxObjects(), 2560);
    awaitTask(PeerBookCoverCacheManager::configure(200));
    EXPECT_EQ(PeerBookCoverCacheManager::instance()->maxObjects(), 5120);
    EXPECT_EQ(before->maxObjects(), 2560);
    EXPECT_NE(before, PeerBookCoverCacheManager::instance());
    // The cache for own books has a fixed limit that the peer cap does not touch.
    EXPECT_EQ(BookCoverCacheManager::instance().maxObjects(), 500);
    EXPECT_EQ(BookCoverCacheManager::instance().folder(), temp_.path() + "/bookCoversCache");
}

TEST_F(CoverCachesTest, EvictionRemovesAnAddressOncePerRunAndClearAllForgetsIt)
{
    QStringList ownRemoved, peerRemoved;
    // Recorders replace the actual removal, so the test counts requests and needs no cover files.
    BookCoverCacheManager::setRemoveFileImpl([&](const QString& a) { ownRemoved << a; });
    PeerBookCoverCacheManager::setRemoveFileImpl([&](const QString& a) { peerRemoved << a; });
    // Three rounds with the same address give one removal per cache. Each cache remembers
    // separately, so the own cache's eviction does not suppress the peer one.
    for (int i = 0; i < 3; ++i) {
        BookCoverCacheManager::evictOnce("https://c/1.jpg");
        PeerBookCoverCacheManager::evictOnce("https://c/1.jpg");
    }
    BookCoverCacheManager::evictOnce("https://c/2.jpg");
    EXPECT_EQ(ownRemoved, QStringList({"https://c/1.jpg", "https://c/2.jpg"}));
    EXPECT_EQ(peerRemoved, QStringList({"https://c/1.jpg"}));

    // Creates the folder, without which the check that clearAll removes it would prove nothing.
    ASSERT_TRUE(PeerBookCoverCacheManager::instance()->store("https://c/1.jpg", "bytes"));
    awaitTask(PeerBookCoverCacheManager::clearAll());
    EXPECT_FALSE(QDir(peerFolder()).exists());
    EXPECT_EQ(PeerBookCoverCacheManager::instance()->maxObjects(), 2560);
    PeerBookCoverCacheManager::evictOnce("https://c/1.jpg");
    EXPECT_EQ(peerRemoved.size(), 2) << "after clearAll a failed cover can be evicted again";
    BookCoverCacheManager::evictOnce("https://c/1.jpg");
    // The two entries are still 1.jpg and 2.jpg from above; this repeated request added none.
    EXPECT_EQ(ownRemoved.size(), 2) << "the own cache never forgets within a run";
}

TEST(CoverDiskCacheTest, StoresFreshFilesForgetsStaleOnesAndKeepsTheObjectLimit)
{
    QTemporaryDir dir;
    // Files stay fresh for 604800 seconds, which is seven days, and at most three are kept.
    CoverDiskCache cache("k", dir.path() + "/k", std::chrono::seconds(604800), 3);
    EXPECT_FALSE(cache.freshFile("https://a"));
    ASSERT_TRUE(cache.store("https://a", "A"));
    ASSERT_TRUE(cache.freshFile("https://a"));
    QFile stale(cache.filePathFor("https://a"));
    // ReadWrite opens the file without emptying it, so only its age changes.
    ASSERT_TRUE(stale.open(QIODevice::ReadWrite));
    // One second past the seven days, just beyond the stale limit.
    ASSERT_TRUE(stale.setFileTime(QDateTime::currentDateTime().addDays(-7).addSecs(-1),
                                  QFileDevice::FileModificationTime));
    stale.close();
    EXPECT_FALSE(cache.freshFile("https://a")) << "older than the stale period";

    // The third of these is the fourth file and exceeds the limit. The back-dated file is clearly
    // the oldest, so the choice does not hang on timestamps written moments apart.
    for (const char* address : {"https://b", "https://c", "https://d"})
        ASSERT_TRUE(cache.store(address, "x"));
    EXPECT_FALSE(QFile::exists(cache.filePathFor("https://a"))) << "the oldest leaves first";
    EXPECT_EQ(QDir(dir.path() + "/k").entryList(QDir::Files).size(), 3);
    cache.removeFile("https://b");
    EXPECT_FALSE(cache.freshFile("https://b"));
}

class CoverSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        covers_ = QDir(temp_.path() + "/covers").absolutePath();
        QDir().mkpath(covers_);
        // A process-wide setting, cleared again in TearDown so that no later test resolves against
        // a deleted folder.
        CoverSource::setCoversFolder(covers_);
    }
    void TearDown() override { CoverSource::setCoversFolder({}); }

    QTemporaryDir temp_;
    QString covers_;
};

TEST_F(CoverSourceTest, ChoosesWhereACoverIsShownFrom)
{
    using Kind = CoverSource::Kind;
    // An empty file is enough, as only its path is examined. later.jpg in the table is never
    // created and still resolves to a file, so existence is not required.
    QFile own(covers_ + "/12.jpg");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    // A link inside the covers folder that leads out of it. Paths through it must be refused
    // although their text begins with the folder.
    ASSERT_TRUE(QFile::link(temp_.path(), covers_ + "/escape"));
    struct Case
    {
        QString stored;
        QString apiBase;
        Kind kind;
        QString address;
    };
    const QString proxy = "/api/peers/cover-proxy?peer_url=http%3A%2F%2Fp&book_id=3";
    // The refusals cover texts that a plain prefix test would accept: "/../" climbs out of the
    // folder, and the "-other" folder merely begins with the same characters. The folder itself,
    // network shares, drive paths and relative paths are refused as well.
    const Case cases[] = {
        {"", "http://127.0.0.1:8000", Kind::None, ""},
        {"https://covers.example/b/1.jpg", "", Kind::Network, "https://covers.example/b/1.jpg"},
        {"http://covers.example/b/1.jpg", "", Kind::Network, "http://covers.example/b/1.jpg"},
        {proxy, "http://127.0.0.1:8123/", Kind::Network, "http://127.0.0.1:8123" + proxy},
        {proxy, "http://localhost:8001", Kind::Network, "http://localhost:8001" + proxy},
        {proxy, "ffi://local", Kind::Network, "http://127.0.0.1:8555" + proxy},
        {covers_ + "/12.jpg", "", Kind::File, covers_ + "/12.jpg"},
        {covers_ + "/later.jpg", "", Kind::File, covers_ + "/later.jpg"},
        {covers_ + "/../secret.jpg", "", Kind::Refused, ""},
        {temp_.path() + "/elsewhere.jpg", "", Kind::Refused, ""},
        {covers_, "", Kind::Refused, ""},
        {covers_ + "-other/1.jpg", "", Kind::Refused, ""},
        {"\\\\server\\share\\1.jpg", "", Kind::Refused, ""},
        {"//server/share/1.jpg", "", Kind::Refused, ""},
        {"C:\\Users\\me\\covers\\1.jpg", "", Kind::Refused, ""},
        {"covers/1.jpg", "", Kind::Refused, ""},
        {covers_ + "/escape/anything.jpg", "", Kind::Refused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        const CoverSource source = CoverSource::resolve(c.stored, c.apiBase, 8555);
        EXPECT_EQ(source.kind, c.kind);
        // For None and Refused only the kind is part of the contract being checked.
        if (c.kind == Kind::Network || c.kind == Kind::File)
            EXPECT_EQ(source.address, c.address);
    }
    EXPECT_TRUE(CoverSource::isKeepableCoverAddress("https://x/1.jpg"));
    EXPECT_TRUE(CoverSource::isKeepableCoverAddress(covers_ + "/12.jpg"));
    // A local path is kept only when it lies in the covers folder, and of the URL schemes tried
    // here only https passes.
    EXPECT_FALSE(CoverSource::isKeepableCoverAddress("/etc/passwd"));
    EXPECT_FALSE(CoverSource::isKeepableCoverAddress("file:///etc/passwd"));
    EXPECT_FALSE(CoverSource::isKeepableCoverAddress("ftp://x/1.jpg"));
}

} // namespace
