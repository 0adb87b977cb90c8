/*
 * Turns a quote to and from JSON and decides when a cached one is too old; toJson writes the same
 * six keys that fromJson reads, so a stored quote can be read back.
 */
#include "models/quote.h"

#include "utils/json/json_object_reader.h"
#include "utils/json/json_values.h"

namespace vellumora {

Quote Quote::fromJson(const Json& json)
{
    const JsonObjectReader r(json, "quote");
    return Quote(Fields{
        .text = r.textOr("text", QString()),
        .author = r.textOr("author", QStringLiteral("Unknown")),
        .source = r.textOr("source", QString()),
        .coverUrl = r.optText("coverUrl"),
        .locale = r.optText("locale"),
        .cachedAt = r.optDate("cachedAt"),
    });
}

Json Quote::toJson() const
{
    using json_values::of;
    Json out = Json::object();
    out["text"] = of(f_.text);
    out["author"] = of(f_.author);
    out["source"] = of(f_.source);
    out["coverUrl"] = of(f_.coverUrl);
    out["locale"] = of(f_.locale);
    out["cachedAt"] = json_values::dateOf(f_.cachedAt);
    return out;
}

bool Quote::isExpired() const
{
    return isExpired(QDateTime::currentDateTime());
}

bool Quote::isExpired(const QDateTime& now) const
{
    if (!f_.cachedAt) {
        return true;
    }
    // Integer division drops the unfinished hour: 23 h 59 min gives 23 and is still fresh, 24 h
    // gives 24 and has expired.
    const qint64 hours = f_.cachedAt->msecsTo(now) / (3600 * 1000LL);
    return hours >= 24;
}

} // namespace vellumora
