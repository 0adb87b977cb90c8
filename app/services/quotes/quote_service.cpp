/*
 * Finds one quotation for a language by trying sources in turn. getQuoteForLocale reduces the
 * locale to a language that has built-in quotations, then looks for an unexpired entry in the
 * preference store, then asks the wiki, and finally picks a built-in quotation. A wiki page
 * travels from fetchFromWikiquote through htmlBodyText to cleanQuoteText, which splits it into
 * text and author by heuristics. Only wiki results are cached, so after a fallback the next call
 * tries the wiki again. Exceptions from the cache or the request are logged and count as no
 * quotation.
 */
#include "services/quotes/quote_service.h"

#include "services/preference_store.h"
#include "utils/text/html_text.h"

#include <QDebug>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <map>

namespace vellumora {

namespace {

Quote builtInQuote(const char* text, const char* author, const char* source, const char* lang)
{
    return Quote(Quote::Fields{.text = QString::fromUtf8(text),
                               .author = QString::fromUtf8(author),
                               .source = QString::fromUtf8(source),
                               .coverUrl = std::nullopt,
                               .locale = QString::fromLatin1(lang),
                               .cachedAt = std::nullopt});
}

// The keys of this map define the supported languages, as normalizeLocale turns all others into
// "en". A language added here also needs an entry in templateFor, or its wiki request uses the
// English template. Each list needs at least one quotation, because randomFallback clamps its
// index to count - 1.
const std::map<QString, QList<Quote>>& builtInQuotes()
{
    static const std::map<QString, QList<Quote>> quotes{
        {QStringLiteral("en"),
         {builtInQuote("A room without books is like a body without a soul.", "Cicero", "Books",
                       "en"),
          builtInQuote("The reading of all good books is like a conversation with the finest "
                       "minds of past centuries.",
                       "René Descartes", "Discourse on the Method", "en"),
          builtInQuote("Books are the quietest and most constant of friends.", "Charles W. Eliot",
                       "The Happy Life", "en"),
          builtInQuote("Reading is to the mind what exercise is to the body.", "Richard Steele",
                       "The Tatler", "en"),
          builtInQuote("A book is like a garden carried in the pocket.", "Arab proverb", "Wisdom",
                       "en")}},
        {QStringLiteral("fr"),
         {builtInQuote("Une maison sans livres est comme un corps sans âme.", "Cicéron", "Livres",
                       "fr"),
          builtInQuote("La lecture de tous les bons livres est comme une conversation avec les "
                       "plus honnêtes gens des siècles passés.",
                       "René Descartes", "Discours de la méthode", "fr"),
          builtInQuote("Je n'ai jamais eu de chagrin qu'une heure de lecture ne m'ait ôté.",
                       "Montesquieu", "Mes pensées", "fr"),
          builtInQuote("Les livres sont les plus silencieux et les plus fidèles des amis.",
                       "Charles W. Eliot", "Amitié", "fr"),
          builtInQuote("Un livre est un jardin que l'on porte dans sa poche.", "Proverbe arabe",
                       "Sagesse", "fr")}},
        {QStringLiteral("es"),
         {builtInQuote("El que lee mucho y anda mucho, ve mucho y sabe mucho.",
                       "Miguel de Cervantes", "Don Quijote de la Mancha", "es"),
          builtInQuote("Una casa sin libros es como un cuerpo sin alma.", "Cicerón", "Libros",
                       "es"),
          builtInQuote("La lectura de todos los buenos libros es como una conversación con las "
                       "mejores mentes de los siglos pasados.",
                       "René Descartes", "Discurso del método", "es"),
          builtInQuote("Los libros son los amigos más silenciosos y constantes.",
                       "Charles W. Eliot", "Amistad", "es")}},
        {QStringLiteral("de"),
         {builtInQuote("Ein Haus ohne Bücher ist wie ein Körper ohne Seele.", "Cicero", "Bücher",
                       "de"),
          builtInQuote("Das Lesen aller guten Bücher ist wie ein Gespräch mit den besten Köpfen "
                       "vergangener Jahrhunderte.",
                       "René Descartes", "Abhandlung über die Methode", "de"),
          builtInQuote("Man sollte alle Tage wenigstens ein kleines Lied hören, ein gutes "
                       "Gedicht lesen.",
                       "Johann Wolfgang von Goethe", "Wilhelm Meisters Lehrjahre", "de"),
          builtInQuote("Lesen ist für den Geist, was Gymnastik für den Körper ist.",
                       "Joseph Addison", "Lesen", "de")}},
    };
    return quotes;
}

QString quoteLog(const char* what, const QString& detail)
{
    return QStringLiteral("QuoteService: ") + QString::fromLatin1(what) + detail;
}

// Cuts `heading` off the start, then removes what is left of it anywhere.
QString withoutWikiHeading(QString text, const QString& heading)
{
    if (text.startsWith(heading))
        text = text.mid(heading.size()).trimmed();
    text.remove(heading);
    return text.trimmed();
}

} // namespace

QuoteService::Settings QuoteService::Settings::fromEnvironment()
{
    Settings settings;
    const QString url = qEnvironmentVariable("VELLUMORA_WIKIQUOTE_URL");
    if (!url.isEmpty())
        settings.wikiUrl = url;
    const QString contact = qEnvironmentVariable("VELLUMORA_QUOTE_CONTACT");
    if (!contact.isEmpty())
        settings.contact = contact;
    return settings;
}

QuoteService::QuoteService(Deps deps) : d_(std::move(deps)) {}

// Forwards to getQuoteForLocale, cache included, so repeated calls can give the same quotation
// while the entry is fresh. The locale is taken by value because a coroutine can outlive its
// caller's argument.
QCoro::Task<Quote> QuoteService::fetchRandomQuote(QString locale)
{
    co_return co_await getQuoteForLocale(std::move(locale));
}

QCoro::Task<Quote> QuoteService::getQuoteForLocale(QString locale)
{
    const QString language = normalizeLocale(locale);
    if (const auto cached = cachedQuote(language); cached && !cached->isExpired(d_.clock())) {
        qDebug().noquote() << quoteLog("Using cached quote for ", language);
        Quote::Fields fields = cached->fields();
        fields.text = cleanQuoteText(fields.text, language).first;
        co_return Quote(std::move(fields));
    }
    try {
        const std::optional<Quote> fetched = co_await fetchFromWikiquote(language);
        if (fetched) {
            // cacheQuote logs its own failures, so an entry that cannot be written still lets the
            // quotation through. The returned quotation carries no cachedAt; only the stored copy
            // does.
            cacheQuote(*fetched, language);
            co_return *fetched;
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << quoteLog("Wikiquote fetch failed: ", QString::fromUtf8(e.what()));
    }
    co_return randomFallback(language);
}

// The result is a key of builtInQuotes in every case, so cache keys and wiki hosts come from that
// fixed set. Case is ignored: "DE_at" gives "de", and an empty locale gives "en".
QString QuoteService::normalizeLocale(const QString& locale)
{
    const QString language = locale.section(QLatin1Char('_'), 0, 0).toLower();
    return builtInQuotes().contains(language) ? language : QStringLiteral("en");
}

QString QuoteService::cacheKey(const QString& language)
{
    return QStringLiteral("quote_cache_v2_") + language;
}

QString QuoteService::templateFor(const QString& language)
{
    static const std::map<QString, QString> templates{
        {QStringLiteral("en"), QStringLiteral("QoD")},
        {QStringLiteral("fr"), QStringLiteral("Citation du jour")},
        {QStringLiteral("es"), QStringLiteral("Frase del día")},
        {QStringLiteral("de"), QStringLiteral("Zitat des Tages")},
    };
    const auto found = templates.find(language);
    return found != templates.end() ? found->second : templates.at(QStringLiteral("en"));
}

const QList<Quote>& QuoteService::fallbackQuotes(const QString& language)
{
    const auto& quotes = builtInQuotes();
    const auto found = quotes.find(language);
    return found != quotes.end() ? found->second : quotes.at(QStringLiteral("en"));
}

QString QuoteService::wikiBase(const QString& language) const
{
    QString base = d_.settings.wikiUrl;
    base.replace(QStringLiteral("{lang}"), language);
    // The caller appends "/w/api.php", so trailing slashes go first to avoid a double one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    if (url.scheme() == QLatin1String("https"))
        return base;
    const QHostAddress host(url.host());
    const bool loopback = url.host() == QLatin1String("localhost") || host.isLoopback();
    return url.scheme() == QLatin1String("http") && loopback ? base : QString();
}

std::optional<Quote> QuoteService::cachedQuote(const QString& language) const
{
    try {
        // getString throws when the key holds another type; like broken JSON, that ends in the
        // catch below and counts as no cached quotation, so the caller goes on to the wiki.
        const std::optional<QString> stored = d_.prefs.getString(cacheKey(language));
        if (!stored)
            return std::nullopt;
        const auto json = nlohmann::ordered_json::parse(stored->toStdString());
        if (!json.is_object())
            throw std::runtime_error("the entry is not an object");
        return Quote::fromJson(json);
    } catch (const std::exception& e) {
        qDebug().noquote() << quoteLog("Cache read error: ", QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

void QuoteService::cacheQuote(const Quote& quote, const QString& language)
{
    try {
        // Works on a copy of the fields. The time comes from the same clock that getQuoteForLocale
        // passes to isExpired, so a replaced clock governs both ends of the expiry.
        Quote::Fields fields = quote.fields();
        fields.locale = language;
        fields.cachedAt = d_.clock();
        d_.prefs.setString(cacheKey(language),
                           QString::fromStdString(Quote(std::move(fields)).toJson().dump()));
        qDebug().noquote() << quoteLog("Cached quote for ", language);
    } catch (const std::exception& e) {
        qDebug().noquote() << quoteLog("Cache write error: ", QString::fromUtf8(e.what()));
    }
}

QCoro::Task<std::optional<Quote>> QuoteService::fetchFromWikiquote(QString language)
{
    try {
        const QString base = wikiBase(language);
        if (base.isEmpty())
            throw std::runtime_error("the wiki address is not https");
        HttpRequest request = HttpRequest::make("GET", base + QStringLiteral("/w/api.php"));
        request.queryParameters = {
            {QStringLiteral("action"), QStringLiteral("parse")},
            {QStringLiteral("format"), QStringLiteral("json")},
            {QStringLiteral("text"),
             QStringLiteral("{{") + templateFor(language) + QStringLiteral("}}")},
            {QStringLiteral("origin"), QStringLiteral("*")},
        };
        request.setHeader("User-Agent", ("Vellumora/1.0 (" + d_.settings.contact + ")").toUtf8());
        request.totalTimeout = kRequestLimit;
        request.maxResponseBytes = kMaxAnswerBytes;
        request.maxRedirects = 0;
        // Every status is accepted here and sorted out below, where all but 200 mean no quotation.
        request.acceptStatus = [](int) { return true; };
        const HttpResponse response = co_await d_.http.send(std::move(request));
        if (response.statusCode != 200)
            co_return std::nullopt;
        const auto& data = response.data;
        // Each level is checked before it is indexed, since operator[] on a const JSON object has
        // undefined behaviour for a missing key. The expected shape is {"parse": {"text": {"*":
        // "the HTML"}}}.
        if (!data.is_object() || !data.contains("parse") || !data["parse"].is_object())
            co_return std::nullopt;
        const auto& parse = data["parse"];
        if (!parse.contains("text") || !parse["text"].is_object() || !parse["text"].contains("*"))
            co_return std::nullopt;
        const QString html = QString::fromStdString(parse["text"]["*"].get<std::string>());
        if (html.isEmpty())
            co_return std::nullopt;
        const QString text = htmlBodyText(html);
        if (text.size() <= 5)
            co_return std::nullopt;
        co_return parseQuoteFromText(text, language);
    } catch (const std::exception& e) {
        qDebug().noquote() << quoteLog("Wikiquote API error: ", QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

// "Wikiquote" replaces an empty author, so a quotation built here has a non-empty one. cachedAt
// stays unset until cacheQuote stamps its copy.
Quote QuoteService::parseQuoteFromText(const QString& text, const QString& language)
{
    auto [cleaned, author] = cleanQuoteText(text, language);
    return Quote(Quote::Fields{.text = std::move(cleaned),
                               .author = author.isEmpty() ? QStringLiteral("Wikiquote") : author,
                               .source = QStringLiteral("Wikiquote"),
                               .coverUrl = std::nullopt,
                               .locale = language,
                               .cachedAt = std::nullopt});
}

// Tries three ways to find the author, each only when the one before found none: a pair of tildes
// (English only), a separator, then a short last line. The author is cut off before headings,
// dates and quotation marks are stripped, because closing marks are matched only at the very end
// of the text.
std::pair<QString, QString> QuoteService::cleanQuoteText(const QString& text,
                                                         const QString& language)
{
    QString t = text.trimmed();
    QString author;
    if (language == QLatin1String("en")) {
        // For "Know thyself. ~ Plato ~" the match starts at the first tilde, so the author is
        // "Plato" and the text "Know thyself.". A single tilde does not match and is left to the
        // separators below.
        static const QRegularExpression tildes(QStringLiteral("~\\s*([^~]+)\\s*~$"));
        const QRegularExpressionMatch match = tildes.match(t);
        if (match.hasMatch()) {
            author = match.captured(1).trimmed();
            t = t.left(match.capturedStart()).trimmed();
        }
    }
    if (author.isEmpty()) {
        static const QStringList separators{QStringLiteral("\n-"), QStringLiteral("\u2014"),
                                            QStringLiteral("\u2013"), QStringLiteral("~")};
        // Separators are tried in list order, not by position, each at its last occurrence. A
        // hyphen counts only at the start of a line, which keeps hyphenated words whole.
        for (const QString& separator : separators) {
            const qsizetype at = t.lastIndexOf(separator);
            // Covers -1 for not found, and wants more than five characters before the separator
            // and something after it. In "Know thyself — Plato", 20 characters long, the dash is
            // at 13, which lies between 5 and 18, so the text becomes "Know thyself" and the
            // author "Plato".
            if (at <= 5 || at >= t.size() - 2)
                continue;
            const QString candidate = t.mid(at + separator.size()).trimmed();
            if (candidate.size() < 100) {
                author = candidate;
                t = t.left(at).trimmed();
                break;
            }
        }
    }
    if (!author.isEmpty()) {
        // In German a comma ends the name: "Goethe, Faust" keeps "Goethe". What is dropped here
        // does not return to the text.
        if (language == QLatin1String("de") && author.contains(QLatin1Char(',')))
            author = author.section(QLatin1Char(','), 0, 0).trimmed();
        if (author.contains(QLatin1Char('\n')))
            author = author.section(QLatin1Char('\n'), 0, 0).trimmed();
    } else {
        // Without an author so far, a last line under 50 characters that does not end in a full
        // stop is taken as one: "Ein Satz." followed by a line "Goethe" gives "Goethe". A single
        // line has no such candidate, and the author stays empty.
        const QStringList lines = t.split(QLatin1Char('\n'));
        const QString last = lines.size() >= 2 ? lines.last().trimmed() : QString();
        if (lines.size() >= 2 && last.size() < 50 && !last.endsWith(QLatin1Char('.'))) {
            author = last;
            t = lines.mid(0, lines.size() - 1).join(QLatin1Char('\n')).trimmed();
        }
    }
    static const QStringList headings{QStringLiteral("Citation au hasard"),
                                      QStringLiteral("Citation du jour"),
                                      QStringLiteral("modifier"), QStringLiteral("Frase del día"),
                                      QStringLiteral("Zitat des Tages")};
    for (const QString& heading : headings)
        t = withoutWikiHeading(t, heading);
    // Runs after the headings: "Citation du jour" fits this pattern too, and since .+ takes the
    // rest of the line, a quotation beside that heading would go with it.
    static const QRegularExpression frenchDate(QStringLiteral("^Citation du .+(\\d{4})?\\s*"));
    t.replace(frenchDate, QString());
    t = t.trimmed();
    static const QRegularExpression openingMarks(QStringLiteral("^[\"«„“]+"));
    static const QRegularExpression closingMarks(QStringLiteral("[\"»“]+$"));
    t.replace(openingMarks, QString());
    t.replace(closingMarks, QString());
    // Spaces that stood inside the marks remain until this trim, as in « Texte ».
    return {t.trimmed(), author};
}

Quote QuoteService::randomFallback(const QString& language) const
{
    const QList<Quote>& quotes = fallbackQuotes(language);
    const int count = static_cast<int>(quotes.size());
    // An empty pick means the default generator, whose bounded(count) yields 0 to count - 1. The
    // clamp covers a supplied pick that strays: 7 out of 5 quotations gives index 4.
    const int index = d_.pick ? d_.pick(count) : QRandomGenerator::securelySeeded().bounded(count);
    return quotes.at(std::clamp(index, 0, count - 1));
}

} // namespace vellumora
