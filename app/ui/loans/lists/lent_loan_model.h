#pragma once

#include "models/contacts/loan.h"
#include "ui/loans/lists/loan_tab_model.h"

#include <QDate>
#include <QList>

#include <optional>

namespace vellumora {

// The lent tab: every loan of the library, returned ones included, filtered on "all",
// "active" (neither returned nor overdue), "overdue" or "returned", on the month of the loan
// date, and on the title or the contact's name. Under "all" the loans not yet returned come
// first, each group in the server's order.
class LentLoanModel : public LoanTabModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the loans screen")

public:
    enum Role {
        LoanIdRole = Qt::UserRole + 1,
        // -1 without one.
        BookIdRole,
        TitleRole,
        ContactLineRole,
        // The loan date, then " - " when a due date follows.
        DatesLeadRole,
        DueDateRole,
        OverdueRole,
        // "returned", "overdue" or "active".
        BadgeRole,
        BadgeTextRole,
        CoverUrlRole,
        ReturnedRole,
    };

    struct Row
    {
        qint64 loanId = 0;
        std::optional<qint64> bookId;
        QString title;
        QString contactName;
        QString loanDate;
        QString dueDate;
        QString coverUrl;
        bool returned = false;
        bool overdue = false;
        // Search keys.
        QString titleKey;
        QString contactKey;

        bool operator==(const Row&) const = default;
    };

    explicit LentLoanModel(QString statusFilter, QObject* parent = nullptr);

    // The loans of a fetch, judged against `today`.
    void setLoans(const QList<Loan>& loans, QDate today);
    // Rows made beforehand with rowOf.
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return rows_; }
    // The row shown at `index` (-1 when none).
    const Row* rowAt(int index) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static Row rowOf(const Loan& loan, QDate today);

protected:
    int allCount() const override { return int(rows_.size()); }
    qint64 rowKey(int row) const override { return rows_[std::size_t(row)].loanId; }
    bool passesStatus(int row, const QString& status) const override;
    const QString& monthSource(int row) const override { return rows_[std::size_t(row)].loanDate; }
    bool matchesSearch(int row, const QString& needle) const override;
    void orderVisible(std::vector<int>& visible) const override;

private:
    std::vector<Row> rows_;
};

} // namespace vellumora
