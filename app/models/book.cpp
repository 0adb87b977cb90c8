/*
 * Turns JSON into a Book and back, and derives the cover addresses, newness and normalised status
 * from stored values. Reading and writing both go through book_json, which matches keys to fields,
 * while this code supplies the values or the sink. An existing Book is never changed: the copy
 * methods copy its Fields, replace one and build a new object.
 */
#include "models/book.h"

#include "models/book_json_fields.h"
#include "utils/cover_url_resolver.h"
#include "utils/date_format.h"
#include "utils/json_object_reader.h"
#include "utils/json_values.h"

#include <nlohmann/json.hpp>

namespace vellumora {
namespace {

constexpr const char* kModel = "book";

struct NlohmannSink
{
    Json& out;

    template <class T> void put(const char* key, const T& value)
    {
        // The branch is picked at compile time from the exact type, so a bool is stored as it is
        // and never reaches json_values::of.
        if constexpr (std::is_same_v<T, std::optional<QDateTime>>) {
            out[key] = json_values::dateOf(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            out[key] = value;
        } else {
            out[key] = json_values::of(value);
        }
    }
};

} // namespace

Book Book::fromJson(const Json& json)
{
    if (!json.is_object()) {
        JsonObjectReader::failKind(kModel, {}, "an object", json.type_name());
    }
    Fields f;
    bool hasTitle = false;
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        JsonKeyValue value{it.value(), kModel, key};
        book_json::apply(f, book_json::keyOf(key), value, hasTitle);
    }
    // Checked only after the loop because the title may stand at any position among the keys.
    if (!hasTitle) {
        JsonObjectReader::failKind(kModel, "title", "a text", "null");
    }
    return Book(std::move(f));
}

Json Book::toJson() const
{
    Json out = Json::object();
    NlohmannSink sink{out};
    book_json::write(*this, DateFormat::nowText(), sink);
    return out;
}

std::optional<QString> Book::coverUrl() const
{
    return CoverUrlResolver::resolveForLocal(f_.storedCoverUrl, f_.isbn);
}

std::optional<QString> Book::largeCoverUrl() const
{
    return CoverUrlResolver::resolveForLocal(f_.storedCoverUrl, f_.isbn, true);
}

bool Book::isNew() const
{
    return isNew(QDateTime::currentDateTime());
}

bool Book::isNew(const QDateTime& now) const
{
    if (!f_.addedAt) {
        return false;
    }
    // Whole days, truncated toward zero: a date in the future gives zero or less.
    const qint64 days = f_.addedAt->msecsTo(now) / (24 * 3600 * 1000LL);
    // 6 days 23 hours divides to 6 and is new; exactly 7 days gives 7 and is not.
    return days < 7;
}

Book Book::copyWithRating(std::optional<std::int64_t> rating) const
{
    Fields f = f_;
    f.userRating = rating;
    return Book(std::move(f));
}

// Passing nullopt drops the stored cover, which leaves coverUrl() only the ISBN to work from.
Book Book::copyWithCoverUrl(std::optional<QString> storedCoverUrl) const
{
    Fields f = f_;
    f.storedCoverUrl = std::move(storedCoverUrl);
    return Book(std::move(f));
}

QString Book::normaliseReadingStatus(const QString& statusText)
{
    QString s = statusText.toLower();
    s.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Compared after lower-casing, so "WANTED" matches too.
    if (s == QLatin1String("wanted")) {
        return QStringLiteral("wanting");
    }
    return s;
}

std::optional<QString> Book::storedCoverFromText(QString text)
{
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

} // namespace vellumora
