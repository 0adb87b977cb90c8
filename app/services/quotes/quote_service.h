#pragma once

#include "models/quote.h"
#include "services/http/http_client.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <utility>

namespace vellumora {

class PreferenceStore;

// The quotation of the dashboard, for one language: a fresh cached one (under
// "quote_cache_v2_<lang>", kept 24 hours), else the day's quotation of the quotation wiki, else
// one of the built-in ones. It always answers and never raises; failures only go to the log.
// Quotation texts are plain text: the wiki's HTML is reduced to its text content here.
class QuoteService
{
public:
    static constexpr std::chrono::milliseconds kRequestLimit{2500};
    // A larger answer is refused: the day's quotation is a few kilobytes.
    static constexpr qint64 kMaxAnswerBytes = 1 << 20;

    struct Settings
    {
        // The wiki's address; "{lang}" stands for the language (the host's first label).
        QString wikiUrl = QStringLiteral("https://{lang}.wikiquote.org");
        // The contact note of the User-Agent header.
        QString contact = QStringLiteral("https://vellumora.app/contact");

        // VELLUMORA_WIKIQUOTE_URL and VELLUMORA_QUOTE_CONTACT replace the defaults.
        static Settings fromEnvironment();
    };

    struct Deps
    {
        PreferenceStore& prefs;
        HttpClient http;
        Settings settings;
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
        // The built-in quotation picked among `count`; a freshly seeded generator by default.
        std::function<int(int count)> pick;
    };

    explicit QuoteService(Deps deps);

    QCoro::Task<Quote> fetchRandomQuote(QString locale);
    QCoro::Task<Quote> getQuoteForLocale(QString locale);

    // "fr_CA" → "fr"; a language without built-in quotations (or "fr-CA") → "en".
    static QString normalizeLocale(const QString& locale);
    static QString cacheKey(const QString& language);
    // The wiki template rendered as the day's quotation.
    static QString templateFor(const QString& language);
    // Cleaned text and author (empty when none was found) of the wiki page's text.
    static std::pair<QString, QString> cleanQuoteText(const QString& text, const QString& language);
    // The wiki quotation built from the page's text.
    static Quote parseQuoteFromText(const QString& text, const QString& language);
    static const QList<Quote>& fallbackQuotes(const QString& language);
    // The wiki address for `language`, or empty when it is not https (http only on loopback).
    QString wikiBase(const QString& language) const;

private:
    std::optional<Quote> cachedQuote(const QString& language) const;
    void cacheQuote(const Quote& quote, const QString& language);
    QCoro::Task<std::optional<Quote>> fetchFromWikiquote(QString language);
    Quote randomFallback(const QString& language) const;

    Deps d_;
};

} // namespace vellumora
