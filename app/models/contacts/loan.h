#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace vellumora {

// One loan of a copy to a contact. The dates stay year-month-day texts; whoever computes with them
// reads them with DateFormat. Immutable.
class Loan
{
public:
    struct Fields
    {
        std::int64_t id = 0;
        std::int64_t copyId = 0;
        std::int64_t contactId = 0;
        std::int64_t libraryId = 0;
        QString loanDate;
        QString dueDate;
        std::optional<QString> returnDate;
        QString status;
        std::optional<QString> notes;
        QString contactName;
        QString bookTitle;
        std::optional<std::int64_t> bookId;
        std::optional<QString> coverUrl;
        std::optional<QString> isbn;
    };

    explicit Loan(Fields fields) : f_(std::move(fields)) {}

    // Throws JsonTypeError on a wrong kind or a missing id, copy, contact, library, date or status.
    static Loan fromJson(const nlohmann::ordered_json& json);
    // The cover address and the ISBN are not written.
    nlohmann::ordered_json toJson() const;

    const Fields& fields() const { return f_; }
    std::int64_t id() const { return f_.id; }
    std::int64_t copyId() const { return f_.copyId; }
    std::int64_t contactId() const { return f_.contactId; }
    std::int64_t libraryId() const { return f_.libraryId; }
    const QString& loanDate() const { return f_.loanDate; }
    const QString& dueDate() const { return f_.dueDate; }
    const std::optional<QString>& returnDate() const { return f_.returnDate; }
    const QString& status() const { return f_.status; }
    const std::optional<QString>& notes() const { return f_.notes; }
    const QString& contactName() const { return f_.contactName; }
    const QString& bookTitle() const { return f_.bookTitle; }
    const std::optional<std::int64_t>& bookId() const { return f_.bookId; }
    const std::optional<QString>& coverUrl() const { return f_.coverUrl; }
    const std::optional<QString>& isbn() const { return f_.isbn; }

    // A return date (even an empty one) or the status "returned".
    bool isReturned() const;
    // The stored cover, else the Open Library cover of the ISBN, else none.
    std::optional<QString> resolvedCoverUrl() const;

private:
    Fields f_;
};

} // namespace vellumora
