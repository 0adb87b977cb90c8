#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace vellumora {

// The lender and due date of a borrowed copy for the loans screen. Older records carry them only
// inside the notes ("Emprunté de Marie jusqu'au 2024-06-30"), so they are recovered from there.
class BorrowedCopyDisplay
{
public:
    BorrowedCopyDisplay(QString lenderDisplayName, QString borrowDueDate)
        : lenderDisplayName_(std::move(lenderDisplayName)), borrowDueDate_(std::move(borrowDueDate))
    {
    }

    // Reads "lender_display_name", "borrow_due_date" and "notes"; throws JsonTypeError when one
    // of them holds a non-text.
    static BorrowedCopyDisplay fromBookMap(const nlohmann::ordered_json& book);

    // Never none, possibly empty; the due date is shown in the form found.
    const QString& lenderDisplayName() const { return lenderDisplayName_; }
    const QString& borrowDueDate() const { return borrowDueDate_; }

private:
    QString lenderDisplayName_;
    QString borrowDueDate_;
};

} // namespace vellumora
