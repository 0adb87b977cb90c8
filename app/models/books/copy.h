#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// One copy of a book, owned or borrowed. Immutable.
class Copy
{
public:
    struct Fields
    {
        std::optional<std::int64_t> id;
        std::int64_t bookId = 0;
        std::int64_t libraryId = 0;
        std::optional<QString> acquisitionDate;
        std::optional<QString> notes;
        QString status = QStringLiteral("available");
        bool isTemporary = false;
        std::optional<double> price;
        std::optional<QString> lenderDisplayName;
        std::optional<std::int64_t> lenderPeerId;
        std::optional<QString> borrowDueDate;
        std::optional<QString> borrowSource;
    };

    explicit Copy(Fields fields) : f_(std::move(fields)) {}

    // Throws JsonTypeError on a wrong kind or a missing "book_id" / "library_id".
    static Copy fromJson(const nlohmann::ordered_json& json);
    // Never holds "id": the body of a creation or an update names the copy elsewhere.
    nlohmann::ordered_json toJson() const;

    const Fields& fields() const { return f_; }
    const std::optional<std::int64_t>& id() const { return f_.id; }
    std::int64_t bookId() const { return f_.bookId; }
    std::int64_t libraryId() const { return f_.libraryId; }
    const std::optional<QString>& acquisitionDate() const { return f_.acquisitionDate; }
    const std::optional<QString>& notes() const { return f_.notes; }
    const QString& status() const { return f_.status; }
    bool isTemporary() const { return f_.isTemporary; }
    const std::optional<double>& price() const { return f_.price; }
    const std::optional<QString>& lenderDisplayName() const { return f_.lenderDisplayName; }
    const std::optional<std::int64_t>& lenderPeerId() const { return f_.lenderPeerId; }
    const std::optional<QString>& borrowDueDate() const { return f_.borrowDueDate; }
    const std::optional<QString>& borrowSource() const { return f_.borrowSource; }

private:
    Fields f_;
};

} // namespace vellumora
