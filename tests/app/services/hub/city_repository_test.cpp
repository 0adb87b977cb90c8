// City files: the file format and the folding rules on their own, then the repository against the
// hub of this build serving the sample files of tests/fixtures/cities, and against a stalled
// server.

#include "app/support/await_task.h"
#include "app/support/build_paths.h"
#include "app/support/hub_program.h"
#include "services/hub/city_file.h"
#include "services/hub/city_repository.h"
#include "services/hub/hub_city_data_source.h"

#include <httplib.h>
#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Packs test data as the hub's .json.gz files are packed, in one pass over the whole input.
QByteArray gzipped(const QByteArray& data)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // format.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can reach, so the single Z_FINISH call below
    // has room to complete. The buffer is cut to the bytes really written afterwards, or padding
    // would follow the stream.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Throws rather than returning nothing, so that a wrong path is not mistaken for a fault in the
// code under test; gtest's ASSERT macros cannot be used in a function that returns a value.
QByteArray sample(const QString& code)
{
    QFile file(vellumora::testing::sourcePath("tests/fixtures/cities/") + code + ".json");
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing city sample " + code.toStdString());
    return file.readAll();
}

// Keeps the order of the results, so comparing these lists checks the ranking as well as the
// matches.
QStringList names(const std::vector<CityRecord>& cities)
{
    QStringList out;
    for (const auto& city : cities)
        out.append(city.name);
    return out;
}

} // namespace

TEST(CityFileTest, RowsGiveCitiesWithTheirSubtitles)
{
    // Two row shapes are read: five elements with one region text, or eight and more with a code
    // before each of two area names. The subtitle takes the smaller area if it is named, "Dept
    // (75)", else the larger, "Region (11)", without brackets if the code is empty, and is unset
    // if both are missing. Of the nine rows, three are skipped.
    const QByteArray json = R"([
        [1, "Short", "R", 1.5, 2],
        [2, "Long", "11", "Region", "75", "Dept", 1, 2, "ignored"],
        [3, "No sub", "11", "Region", "", "", 1, 2],
        [4, "Name only", "", "Region", "", "", 1, 2],
        [5, "Bare", "", "", "", "", 1, 2],
        [6, "Four", "R", 1],
        "not a row", {"id": 7},
        [8.9, "Cut id", "R", 1, 2]
    ])";
    const auto cities = parseCityFile("FR", json);
    ASSERT_EQ(cities.size(), 6u) << "a four-element row and non-arrays are skipped";
    const std::vector<std::optional<QString>> subtitles{"R",      "Dept (75)",  "Region (11)",
                                                        "Region", std::nullopt, "R"};
    for (std::size_t i = 0; i < cities.size(); ++i)
        EXPECT_EQ(cities[i].subtitle(), subtitles[i]) << cities[i].name.toStdString();
    EXPECT_EQ(cities[0].countryCode, "FR");
    // The id 8.9 is cut to 8, not rounded, and the row is kept.
    EXPECT_EQ(cities[5].id, 8);
}

TEST(CityFileTest, AValueOfTheWrongKindFailsTheWholeFile)
{
    // Unlike a row of the wrong shape, which is skipped, a wrong value inside a row that is long
    // enough rejects everything. The first entry has no array at the top and the last is JSON that
    // breaks off.
    const char* broken[] = {
        R"({"cities": []})",
        R"([["7", "Text id", "R", 1, 2]])",
        R"([[7, null, "R", 1, 2]])",
        R"([[7, "Name", 12, 1, 2]])",
        R"([[7, "Name", "R", "north", 2]])",
        R"([[7, "Name", "R", "Region", "S", 5, 1, 2]])",
        "[[7, \"Name\"",
    };
    for (const char* json : broken)
        EXPECT_THROW(parseCityFile("FR", json), CityFileError) << json;
}

TEST(CityFileTest, FoldingLowersAndStripsAccentsOneUnitForOne)
{
    // Each unit gives exactly one unit, so "œ" becomes "o" and not "oe", and "Cœur" keeps its
    // length of four. Letters that have no plain form here, such as "ß", "þ" or "ź", are only
    // lowered.
    const std::pair<QString, QString> cases[] = {
        {"Évreux", "evreux"},
        {"SAINT-ÉTIENNE", "saint-etienne"},
        {"Nîmes", "nimes"},
        {"Cœur Æther", "cour ather"},
        {"Łódź Straße", "łodź straße"},
        {"Þórshöfn", "þorshofn"},
        {"Ñandú Šibenik Žilina", "nandu sibenik zilina"},
    };
    for (const auto& [input, folded] : cases)
        EXPECT_EQ(foldCityText(input), folded) << input.toStdString();
}

TEST(CityFileTest, GunzipRefusesBrokenAndOversizedData)
{
    const QByteArray plain(200'000, 'x');
    const QByteArray packed = gzipped(plain);
    // The limit counts inflated bytes and is inclusive: 200,000 pass at a limit of 200,000 and are
    // refused at 199,999. Half a stream gives nothing at all, rather than the part that could be
    // read.
    EXPECT_EQ(gunzip(packed, plain.size()), plain);
    EXPECT_EQ(gunzip(packed, plain.size() - 1), std::nullopt);
    EXPECT_EQ(gunzip(packed.left(packed.size() / 2), 1 << 20), std::nullopt);
    EXPECT_EQ(gunzip("plain text", 1 << 20), std::nullopt);
}

namespace {

// Counts the downloads it passes on to the real data source.
class CountingSource : public HubCityDataSource
{
public:
    using HubCityDataSource::HubCityDataSource;
    // Not a coroutine itself, so the count rises at the call, before anything is awaited.
    // Downloads that fail are counted too.
    QCoro::Task<std::optional<QByteArray>> downloadCountry(QString code) override
    {
        ++downloads;
        return HubCityDataSource::downloadCountry(std::move(code));
    }
    int downloads = 0;
};

class CityRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files_.isValid() && cache_.isValid());
        // The files are in place before the hub starts. Each test then begins with an empty cache
        // directory and a count of zero.
        for (const QString code : {"FR", "BE", "CH", "CA"})
            serve(code, gzipped(sample(code)));
        hub_ = std::make_unique<HubProgram>(QStringList{"--cities-dir", files_.path()});
        source_ = std::make_shared<CountingSource>([url = hub_->url()] { return url; });
        repository_ = std::make_unique<CityRepository>(source_, [this] { return cache_.path(); });
    }

    void serve(const QString& code, const QByteArray& bytes)
    {
        // Opening for writing truncates, so a test can replace what the running hub serves. The
        // file is closed on return, which puts the bytes on disk before the next request.
        QFile file(files_.path() + "/" + code + ".json.gz");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    CityRepository& repo() { return *repository_; }
    int downloads() const { return source_->downloads; }
    QString cacheFile(const QString& code) const { return cache_.path() + "/" + code + ".json"; }

private:
    // Members are destroyed in reverse order, so both directories outlive the hub and the
    // repository that use them.
    QTemporaryDir files_;
    QTemporaryDir cache_;
    std::unique_ptr<HubProgram> hub_;
    std::shared_ptr<CountingSource> source_;
    std::unique_ptr<CityRepository> repository_;
};

} // namespace

TEST_F(CityRepositoryTest, CodesAreNormalisedAndConcurrentCallsShareOneDownload)
{
    for (const QString bad : {"FRA", "F1", "", "  "})
        EXPECT_FALSE(awaitTask(repo().ensureDownloaded(bad))) << bad.toStdString();
    EXPECT_EQ(downloads(), 0);

    // All three calls are started before one is awaited, and their spellings differ. They share a
    // download only if the code is trimmed and upper-cased before the repository looks for one
    // already running.
    auto first = repo().ensureDownloaded("fr");
    auto second = repo().search("", " fr ");
    auto third = repo().search("lyon", "FR");
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_EQ(awaitTask(std::move(second)).size(), 20u) << "an empty query gives the first 20";
    EXPECT_EQ(names(awaitTask(std::move(third))), QStringList{"Lyon"});
    EXPECT_EQ(downloads(), 1);

    QFile cached(cacheFile("FR"));
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << "kept as <CODE>.json";
    EXPECT_EQ(cached.readAll(), sample("FR")) << "stored inflated, exactly as served";
}

TEST_F(CityRepositoryTest, SearchFoldsAccentsAndRanksPrefixesFirst)
{
    // Accents and case fold on both sides: "évr", "EVR" and "evr" all start "Évreux" and
    // "Évry-Courcouronnes"; "Saint-Étienne" only contains "étienne".
    for (const QString query : {"évr", "EVR", "evr"})
        EXPECT_EQ(names(awaitTask(repo().search(query, "FR"))),
                  (QStringList{"Évreux", "Évry-Courcouronnes"}))
            << query.toStdString();
    EXPECT_EQ(names(awaitTask(repo().search("eve", "FR"))), QStringList{})
        << "\"evreux\" does not start with \"eve\", and nothing contains it";
    EXPECT_EQ(names(awaitTask(repo().search("ÉTIENNE", "FR"))), QStringList{"Saint-Étienne"});
    // "Aix-en-Provence" starts with "ai"; the others only contain it, in file order.
    EXPECT_EQ(names(awaitTask(repo().search("  AI ", "FR"))),
              (QStringList{"Aix-en-Provence", "Saint-Étienne", "Saint-Denis", "Saint-Brieuc",
                           "Saint-Malo", "Évian-les-Bains"}));
    EXPECT_EQ(names(awaitTask(repo().search("montre", "CH"))), QStringList{"Montreux"});
    EXPECT_EQ(names(awaitTask(repo().search("zzz", "CA"))), QStringList{});
}

TEST_F(CityRepositoryTest, TwentyPrefixMatchesLeaveNoRoomForSubstrings)
{
    // Twenty-five names start with the query and the last row merely contains it. The result holds
    // 20, so prefix matches fill it in file order, "Aval 0" to "Aval 19", and "Le Aval" has no
    // place.
    QByteArray rows = "[";
    for (int i = 0; i < 25; ++i)
        rows += "[" + QByteArray::number(100 + i) + ", \"Aval " + QByteArray::number(i) +
                "\", \"R\", 1, 2],";
    rows += R"([99, "Le Aval", "R", 1, 2]])";
    serve("ZZ", rows); // already inflated: taken as it comes
    const auto found = awaitTask(repo().search("aval", "zz"));
    ASSERT_EQ(found.size(), 20u);
    EXPECT_EQ(found.front().name, "Aval 0");
    EXPECT_EQ(found.back().name, "Aval 19");
}

TEST_F(CityRepositoryTest, LeastRecentlyUsedCountryLeavesMemoryButNotTheDisk)
{
    EXPECT_FALSE(awaitTask(repo().lookupById(2988507)).has_value()) << "nothing in memory";
    EXPECT_EQ(downloads(), 0) << "a look-up without country downloads nothing";

    for (const QString code : {"FR", "BE", "CH"})
        ASSERT_TRUE(awaitTask(repo().ensureDownloaded(code)));
    // After the loop the order is FR, BE, CH, oldest first. Asking for FR again moves it to the
    // end, so CA pushes out BE, and CH, FR, CA remain.
    ASSERT_TRUE(awaitTask(repo().ensureDownloaded("FR"))); // FR becomes the most recent
    ASSERT_TRUE(awaitTask(repo().ensureDownloaded("CA")));
    EXPECT_EQ(repo().countriesInMemory(), (QStringList{"CH", "FR", "CA"}));

    EXPECT_EQ(awaitTask(repo().lookupById(2988507))->name, "Paris");
    // Without a country only the lists in memory are searched, so a city on disk is not found.
    // Naming the country, as the next call does, loads it again.
    EXPECT_EQ(awaitTask(repo().lookupById(2792413)), std::nullopt) << "Liège left memory";
    const auto liege = awaitTask(repo().lookupById(2792413, QString("be")));
    ASSERT_TRUE(liege.has_value());
    EXPECT_EQ(liege->name, "Liège");
    EXPECT_EQ(liege->countryCode, "BE");
    EXPECT_EQ(downloads(), 4) << "BE came back from the disk cache";
    EXPECT_EQ(awaitTask(repo().lookupById(2988507, QString("BE"))), std::nullopt)
        << "only the named country is searched";
}

TEST_F(CityRepositoryTest, ACorruptCacheFileIsReplacedByAFreshDownload)
{
    {
        // The inner scope closes the file, so its content is written out before the repository
        // reads it.
        QFile file(cacheFile("CH"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Valid JSON, but the id is text, which the parser refuses. The cache file must then be
        // overwritten with the hub's bytes, as the last check confirms.
        file.write(R"([["2657896", "Zürich", "ZH", 1, 2]])");
    }
    const auto zurich = awaitTask(repo().lookupById(2657896, QString("CH")));
    ASSERT_TRUE(zurich.has_value());
    EXPECT_EQ(zurich->subtitle(), "ZH");
    EXPECT_EQ(downloads(), 1);
    QFile file(cacheFile("CH"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), sample("CH"));
}

TEST_F(CityRepositoryTest, FailedDownloadsLeaveNothingBehindAndAreRetried)
{
    EXPECT_FALSE(awaitTask(repo().ensureDownloaded("DE"))) << "the hub has no file: 404";
    serve("XX", gzipped("{\"not\": \"an array\"}"));
    EXPECT_FALSE(awaitTask(repo().ensureDownloaded("XX")));
    EXPECT_TRUE(QFile::exists(cacheFile("XX"))) << "kept, and treated as corrupt next time";
    // The broken file is still in the cache. The next call must reject it and ask the hub again,
    // which makes three downloads: DE once and XX twice.
    serve("XX", gzipped(sample("BE")));
    EXPECT_TRUE(awaitTask(repo().ensureDownloaded("XX")));
    EXPECT_EQ(downloads(), 3);
    EXPECT_FALSE(QFile::exists(cacheFile("DE")));
}

namespace {

// A server that answers the headers of a city file and then nothing more, or a body far larger
// than any city file.
class MisbehavingHub
{
public:
    MisbehavingHub()
    {
        server_.Get(R"(/static/cities/SL\.json\.gz)",
                    [this](const httplib::Request&, httplib::Response& res) {
                        // The headers go out, then the provider sits in its loop without sending a
                        // byte, so the client is connected but receives no body. Returning false
                        // ends the answer once the server is stopping.
                        res.set_chunked_content_provider(
                            "application/gzip", [this](size_t, httplib::DataSink&) {
                                while (!stopping_)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                return false;
                            });
                    });
        server_.Get(R"(/static/cities/BG\.json\.gz)",
                    [](const httplib::Request&, httplib::Response& res) {
                        // Two megabytes of zeros, a few kilobytes on the wire.
                        res.set_content(gzipped(QByteArray(2 * 1024 * 1024, '0')).toStdString(),
                                        "application/gzip");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~MisbehavingHub()
    {
        // Must come before stop() and join(): a stalled provider leaves its loop only on this
        // flag, and until then it holds one of the server's workers.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

private:
    httplib::Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
};

} // namespace

TEST(CityDownloadLimitsTest, AStalledOrOversizedAnswerGivesNoCountry)
{
    MisbehavingHub hub;
    QTemporaryDir cache;
    HubCityDataSource::Limits limits;
    // Each limit is aimed at one route: 300 ms ends the stall of SL, and one megabyte inflated is
    // half of what BG unpacks to.
    limits.receiveTimeout = std::chrono::milliseconds(300);
    limits.maxInflatedBytes = 1024 * 1024;
    auto source = std::make_shared<CountingSource>([&] { return hub.url(); }, limits);
    CityRepository repository(source, [&] { return cache.path(); });

    EXPECT_FALSE(awaitTask(repository.ensureDownloaded("SL")));
    EXPECT_FALSE(awaitTask(repository.ensureDownloaded("SL"))) << "retried: no in-flight entry";
    EXPECT_FALSE(awaitTask(repository.ensureDownloaded("BG")));
    // Three calls, three downloads: a failure is not remembered, and nothing was written to the
    // cache that could answer the second call for SL.
    EXPECT_EQ(source->downloads, 3);
    EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files).isEmpty());

    // The inflated limit now lets the two megabytes through, so a refusal can come only from the
    // 1024 bytes allowed on the wire.
    limits.maxInflatedBytes = 4 * 1024 * 1024;
    limits.maxCompressedBytes = 1024;
    HubCityDataSource tight([&] { return hub.url(); }, limits);
    EXPECT_EQ(awaitTask(tight.downloadCountry("BG")), std::nullopt) << "too long on the wire";
}

// A screen that asked for a country's cities can close, and the repository and its source go with
// it, while the download is still running. When the answer comes (here the stall ends in its
// time-out), nothing of them may be read: every caller ends with no cities.
TEST(CityDownloadLimitsTest, ARepositoryThatGoesDuringItsDownloadIsNotTouchedAfterwards)
{
    MisbehavingHub hub;
    QTemporaryDir cache;
    HubCityDataSource::Limits limits;
    limits.receiveTimeout = std::chrono::milliseconds(300);
    // The test keeps no pointer to the source, so the reset below gives up its only hold on both
    // objects.
    auto repository = std::make_unique<CityRepository>(
        std::make_shared<HubCityDataSource>([&] { return hub.url(); }, limits),
        [&] { return cache.path(); });

    // The first call starts the download and the others wait on the same country, each by a
    // different way in. All four are suspended in the stall when the repository goes.
    auto ensured = repository->ensureDownloaded("SL");
    auto shared = repository->ensureDownloaded("sl");
    auto searched = repository->search("a", "SL");
    auto looked = repository->lookupById(1, QStringLiteral("SL"));
    repository.reset();

    EXPECT_FALSE(awaitTask(std::move(ensured)));
    EXPECT_FALSE(awaitTask(std::move(shared)));
    EXPECT_TRUE(awaitTask(std::move(searched)).empty());
    EXPECT_EQ(awaitTask(std::move(looked)), std::nullopt);
    // The late end of the download must not write a cache file either.
    EXPECT_TRUE(QDir(cache.path()).entryList(QDir::Files).isEmpty());
}
