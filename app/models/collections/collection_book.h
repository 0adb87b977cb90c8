#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// One book as a member of a collection; built by the core facade from the core's record. The
// cover is the stored one, unresolved. Immutable.
class CollectionBook
{
public:
    struct Fields
    {
        std::int64_t bookId = 0;
        QString title;
        std::optional<QString> author;
        std::optional<QString> coverUrl;
        std::optional<QString> publisher;
        std::optional<std::int64_t> publicationYear;
        bool owned = false;
    };

    explicit CollectionBook(Fields fields) : f_(std::move(fields)) {}

    std::int64_t bookId() const { return f_.bookId; }
    const QString& title() const { return f_.title; }
    const std::optional<QString>& author() const { return f_.author; }
    const std::optional<QString>& coverUrl() const { return f_.coverUrl; }
    const std::optional<QString>& publisher() const { return f_.publisher; }
    const std::optional<std::int64_t>& publicationYear() const { return f_.publicationYear; }
    bool owned() const { return f_.owned; }

private:
    Fields f_;
};

} // namespace vellumora
