#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// A named collection of books. The two times stay the texts they were given. Immutable.
class Collection
{
public:
    struct Fields
    {
        QString id;
        QString name;
        std::optional<QString> description;
        QString source;
        QString createdAt;
        QString updatedAt;
        std::int64_t totalBooks = 0;
        std::int64_t ownedBooks = 0;
    };

    explicit Collection(Fields fields) : f_(std::move(fields)) {}

    // Throws JsonTypeError on a wrong kind or a missing id, name, source or time.
    static Collection fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    const Fields& fields() const { return f_; }
    const QString& id() const { return f_.id; }
    const QString& name() const { return f_.name; }
    const std::optional<QString>& description() const { return f_.description; }
    const QString& source() const { return f_.source; }
    const QString& createdAt() const { return f_.createdAt; }
    const QString& updatedAt() const { return f_.updatedAt; }
    std::int64_t totalBooks() const { return f_.totalBooks; }
    std::int64_t ownedBooks() const { return f_.ownedBooks; }

private:
    Fields f_;
};

} // namespace vellumora
