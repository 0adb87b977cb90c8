// The quote of the day against a loopback wiki: the language rule, the day-long cache, the limit
// on the whole request, the answers that give a built-in quotation, and the cleaning rules.

#include "services/preference_store.h"
#include "services/quotes/quote_service.h"
#include "support/await_task.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

namespace {

using vellumora::PreferenceStore;
using vellumora::Quote;
using vellumora::QuoteService;
using vellumora::testing::awaitTask;

// The wiki on loopback: the day's quotation as the parse API renders it, or what the test sets.
class LoopbackWiki
{
public:
    LoopbackWiki()
    {
        server_.Get("/w/api.php", [this](const httplib::Request& req, httplib::Response& res) {
            ++requests;
            lastText = req.get_param_value("text");
            lastAgent = req.get_header_value("User-Agent");
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
            res.status = status.load();
            std::lock_guard lock(mutex_);
            res.set_content(body, "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackWiki()
    {
        server_.stop();
        thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    void setPage(const std::string& html)
    {
        std::lock_guard lock(mutex_);
        body = nlohmann::json{{"parse", {{"text", {{"*", html}}}}}}.dump();
    }
    void setBody(std::string raw)
    {
        std::lock_guard lock(mutex_);
        body = std::move(raw);
    }

    std::atomic<int> requests{0};
    std::atomic<int> status{200};
    std::atomic<int> delayMs{0};
    std::string lastText;
    std::string lastAgent;

private:
    httplib::Server server_;
    std::mutex mutex_;
    std::string body;
    int port_ = 0;
    std::thread thread_;
};

class QuoteServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prefs = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json")));
        wiki.setPage("<div><style>.x{}</style><script>alert(1)</script>"
                     "<p>Reading maketh a full man. ~ Francis Bacon ~</p></div>");
    }
    QuoteService service(QString url = {})
    {
        QuoteService::Settings settings;
        settings.wikiUrl = url.isEmpty() ? wiki.url() : url;
        return QuoteService({.prefs = *prefs,
                             .http = vellumora::HttpClient(),
                             .settings = settings,
                             .clock = [this] { return now; },
                             .pick = [](int) { return 0; }});
    }
    void storeCached(const QString& language, const QString& text, qint64 hoursAgo)
    {
        const Quote quote(Quote::Fields{.text = text,
                                        .author = QStringLiteral("Stored"),
                                        .source = QStringLiteral("Wikiquote"),
                                        .locale = language,
                                        .cachedAt = now.addSecs(-hoursAgo * 3600)});
        prefs->setString(QuoteService::cacheKey(language),
                         QString::fromStdString(quote.toJson().dump()));
    }

    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    LoopbackWiki wiki;
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(9, 30));
};

TEST_F(QuoteServiceTest, LanguagesOutsideTheBuiltInListAreServedInEnglish)
{
    const std::pair<const char*, const char*> cases[] = {
        {"FR_fr", "fr"}, {"fr", "fr"}, {"fr_CA", "fr"}, {"fr-CA", "en"},
        {"pt-BR", "en"}, {"pt", "en"}, {"de_AT", "de"}, {"", "en"},
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(QuoteService::normalizeLocale(QString::fromLatin1(locale)),
                  QString::fromLatin1(language))
            << locale;
}

TEST_F(QuoteServiceTest, FetchesTheDaysQuotationCleansItAndCachesIt)
{
    QuoteService quotes = service();
    const Quote quote = awaitTask(quotes.fetchRandomQuote(QStringLiteral("en_GB")));
    EXPECT_EQ(quote.text(), QStringLiteral("Reading maketh a full man."));
    EXPECT_EQ(quote.author(), QStringLiteral("Francis Bacon"));
    EXPECT_EQ(quote.source(), QStringLiteral("Wikiquote"));
    EXPECT_FALSE(quote.cachedAt());
    EXPECT_EQ(wiki.lastText, "{{QoD}}");
    EXPECT_EQ(wiki.lastAgent.rfind("Vellumora/1.0 (", 0), 0u) << wiki.lastAgent;

    const auto stored = prefs->getString(QStringLiteral("quote_cache_v2_en"));
    ASSERT_TRUE(stored);
    const Quote cached = Quote::fromJson(nlohmann::ordered_json::parse(stored->toStdString()));
    EXPECT_EQ(cached.text(), quote.text());
    EXPECT_EQ(cached.cachedAt(), now);
    EXPECT_EQ(cached.locale(), QStringLiteral("en"));
}

TEST_F(QuoteServiceTest, AnEntryIsUsedForLessThanADayAndKeptWhenTheWikiFails)
{
    storeCached(QStringLiteral("fr"), QStringLiteral("« Texte gardé »"), 23);
    QuoteService quotes = service();
    const Quote fresh = awaitTask(quotes.getQuoteForLocale(QStringLiteral("fr")));
    EXPECT_EQ(fresh.text(), QStringLiteral("Texte gardé"));
    EXPECT_EQ(wiki.requests, 0);

    storeCached(QStringLiteral("fr"), QStringLiteral("Texte périmé"), 24);
    wiki.status = 404;
    const Quote fallback = awaitTask(quotes.getQuoteForLocale(QStringLiteral("fr")));
    EXPECT_EQ(wiki.requests, 1);
    EXPECT_EQ(fallback.text(), QuoteService::fallbackQuotes(QStringLiteral("fr")).at(0).text());
    EXPECT_TRUE(prefs->getString(QStringLiteral("quote_cache_v2_fr"))->contains("Texte périmé"));
}

TEST_F(QuoteServiceTest, ASlowWikiIsAbandonedAfterTheLimit)
{
    wiki.delayMs = 3000;
    QuoteService quotes = service();
    QElapsedTimer timer;
    timer.start();
    const Quote quote = awaitTask(quotes.getQuoteForLocale(QStringLiteral("de")));
    EXPECT_LT(timer.elapsed(), 2900);
    EXPECT_GE(timer.elapsed(), 2450);
    EXPECT_EQ(quote.text(), QuoteService::fallbackQuotes(QStringLiteral("de")).at(0).text());
    EXPECT_FALSE(prefs->contains(QStringLiteral("quote_cache_v2_de")));
}

TEST_F(QuoteServiceTest, AnswersWithoutAQuotationGiveABuiltInOne)
{
    const std::pair<int, std::string> cases[] = {
        {404, R"({"parse":{"text":{"*":"<p>Long enough text</p>"}}})"},
        {200, R"({"error":{"code":"missing"}})"},
        {200, R"({"parse":{"text":{"*":""}}})"},
        {200, R"({"parse":{"text":{"*":"<p>Short</p>"}}})"},
        {200, R"({"parse":"text"})"},
        {200, "not json"},
    };
    for (const auto& [status, body] : cases) {
        wiki.status = status;
        wiki.setBody(body);
        QuoteService quotes = service();
        const Quote quote = awaitTask(quotes.getQuoteForLocale(QStringLiteral("es")));
        EXPECT_EQ(quote.text(), QuoteService::fallbackQuotes(QStringLiteral("es")).at(0).text())
            << body;
    }
    EXPECT_FALSE(prefs->contains(QStringLiteral("quote_cache_v2_es")));
}

TEST_F(QuoteServiceTest, OnlyHttpsOrLoopbackAddressesAreAsked)
{
    EXPECT_TRUE(service(QStringLiteral("http://wiki.example.org")).wikiBase("en").isEmpty());
    EXPECT_EQ(service(QStringLiteral("https://{lang}.wiki.example.org/")).wikiBase("fr"),
              QStringLiteral("https://fr.wiki.example.org"));
    EXPECT_FALSE(service().wikiBase("en").isEmpty());
}

TEST_F(QuoteServiceTest, CleaningFindsTheAuthorAndStripsTheWikisMarks)
{
    struct Case
    {
        const char* language;
        const char* text;
        const char* cleaned;
        const char* author;
    };
    const Case cases[] = {
        {"en", "A sentence to read. ~ Jane Austen ~", "A sentence to read.", "Jane Austen"},
        {"fr", "A sentence to read. ~ Jane Austen ~", "A sentence to read. ~ Jane Austen ~", ""},
        {"fr", "Une phrase assez longue — Victor Hugo", "Une phrase assez longue", "Victor Hugo"},
        {"fr", "Ah — une phrase sans auteur", "Ah — une phrase sans auteur", ""},
        {"de", "Ein langer Satz — Goethe, Faust", "Ein langer Satz", "Goethe"},
        {"fr", "Une phrase assez longue — Hugo, Les Misérables", "Une phrase assez longue",
         "Hugo, Les Misérables"},
        {"en", "First line of it\nMark Twain", "First line of it", "Mark Twain"},
        {"en", "First line of it\nSecond line ends.", "First line of it\nSecond line ends.", ""},
        {"fr", "« Citation entre guillemets »", "Citation entre guillemets", ""},
        {"en", "\u201CCurly quotes stay at the end\u201D", "Curly quotes stay at the end\u201D",
         ""},
        {"fr", "Citation du jour\nLe texte du jour — Auteur", "Le texte du jour", "Auteur"},
        {"es", "Frase del día La vida es sueño — Calderón", "La vida es sueño", "Calderón"},
    };
    for (const Case& c : cases) {
        const auto [cleaned, author] = QuoteService::cleanQuoteText(
            QString::fromUtf8(c.text), QString::fromLatin1(c.language));
        EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned)) << c.text;
        EXPECT_EQ(author, QString::fromUtf8(c.author)) << c.text;
    }
    EXPECT_EQ(QuoteService::parseQuoteFromText(QStringLiteral("No author in this text"),
                                               QStringLiteral("en"))
                  .author(),
              QStringLiteral("Wikiquote"));
}

TEST_F(QuoteServiceTest, SixCharactersOfPageTextAreEnough)
{
    wiki.setPage("<p>Sixsix</p>");
    QuoteService quotes = service();
    EXPECT_EQ(awaitTask(quotes.getQuoteForLocale(QStringLiteral("en"))).text(),
              QStringLiteral("Sixsix"));
}

TEST(QuoteFallbacks, EighteenBuiltInQuotationsInFourLanguages)
{
    EXPECT_EQ(QuoteService::fallbackQuotes(QStringLiteral("en")).size(), 5);
    EXPECT_EQ(QuoteService::fallbackQuotes(QStringLiteral("fr")).size(), 5);
    EXPECT_EQ(QuoteService::fallbackQuotes(QStringLiteral("es")).size(), 4);
    EXPECT_EQ(QuoteService::fallbackQuotes(QStringLiteral("de")).size(), 4);
    for (const char* language : {"en", "fr", "es", "de"}) {
        for (const Quote& quote : QuoteService::fallbackQuotes(QString::fromLatin1(language))) {
            EXPECT_EQ(quote.locale(), QString::fromLatin1(language));
            EXPECT_FALSE(quote.cachedAt());
        }
    }
}

} // namespace
