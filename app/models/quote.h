#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace vellumora {

// The quote of the day as the quote service caches it. Immutable.
class Quote
{
public:
    struct Fields
    {
        QString text;
        QString author;
        QString source;
        std::optional<QString> coverUrl;
        std::optional<QString> locale;
        std::optional<QDateTime> cachedAt;
    };

    explicit Quote(Fields fields) : f_(std::move(fields)) {}

    // Missing or null: text and source "", author "Unknown"; a "cachedAt" that is no date is none.
    static Quote fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    const Fields& fields() const { return f_; }
    const QString& text() const { return f_.text; }
    const QString& author() const { return f_.author; }
    const QString& source() const { return f_.source; }
    const std::optional<QString>& coverUrl() const { return f_.coverUrl; }
    const std::optional<QString>& locale() const { return f_.locale; }
    const std::optional<QDateTime>& cachedAt() const { return f_.cachedAt; }

    // Expired without cachedAt, or once 24 whole hours have passed since it.
    bool isExpired() const;
    bool isExpired(const QDateTime& now) const;

private:
    Fields f_;
};

} // namespace vellumora
