#pragma once

#include "ui/loans/lists/loan_tab_model.h"

#include <QDate>

#include <nlohmann/json.hpp>

#include <optional>

namespace vellumora {

// The borrowed tab: the copies this library holds from others, in the server's order,
// filtered on "overdue" (any other status keeps every copy), on the month the copy came in
// and on its title or notes. The overdue chip and the red badge read the same due date: the
// record's "borrow_due_date", else the one written in its notes.
class BorrowedCopyModel : public LoanTabModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the loans screen")

public:
    enum Role {
        // -1 without one.
        CopyIdRole = Qt::UserRole + 1,
        BookIdRole,
        TitleRole,
        // "" when the lender is not known.
        LenderLineRole,
        DatesLeadRole,
        DueDateRole,
        OverdueRole,
        // "overdue" or "active".
        BadgeRole,
        BadgeTextRole,
        CoverUrlRole,
    };

    struct Row
    {
        std::optional<qint64> copyId;
        std::optional<qint64> bookId;
        QString title;
        QString acquisitionDate;
        QString cover;
        QString notes;
        QString lender;
        QString dueDate;
        bool overdue = false;
        QString titleKey;
        QString notesKey;

        bool operator==(const Row&) const = default;
    };

    explicit BorrowedCopyModel(QString statusFilter, QObject* parent = nullptr);

    // The "loans" records of the borrowed copies, judged against `today`.
    void setCopies(const nlohmann::ordered_json& records, QDate today);
    const std::vector<Row>& rows() const { return rows_; }
    const Row* rowAt(int index) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A record whose keys hold other kinds than expected reads them as absent.
    static Row rowOf(const nlohmann::ordered_json& record, QDate today);

protected:
    int allCount() const override { return int(rows_.size()); }
    qint64 rowKey(int row) const override;
    bool passesStatus(int row, const QString& status) const override;
    const QString& monthSource(int row) const override
    {
        return rows_[std::size_t(row)].acquisitionDate;
    }
    bool matchesSearch(int row, const QString& needle) const override;

private:
    std::vector<Row> rows_;
};

} // namespace vellumora
