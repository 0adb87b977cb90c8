#pragma once

#include "models/contacts/book_lend_recipient.h"
#include "protocol/records/loan_records.h"
#include "services/api/api_response.h"
#include "ui/loans/borrow_sale/person_list_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ContactRepository;

// The question "lend to whom?": the borrower contacts, then the connected peer libraries, loaded
// once when the dialog is made; the dialog closes with the chosen one or with nothing. It lends
// nothing itself. A loan lasts the default duration of the loan settings; where the settings
// allow a duration per book, the dialog asks it too, starting from that default.
class LoanDialogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that asks")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(vellumora::PersonListModel* recipients READ recipients CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE select NOTIFY changed)
    Q_PROPERTY(bool canLend READ canLend NOTIFY changed)
    // The loan's duration in days (1 to 365), editable while `perBookDuration`.
    Q_PROPERTY(int durationDays READ durationDays WRITE setDurationDays NOTIFY changed)
    Q_PROPERTY(bool perBookDuration READ perBookDuration NOTIFY changed)

public:
    using PeerList = std::function<QCoro::Task<ApiResponse>()>;
    using LoanTerms = std::function<QCoro::Task<protocol::CoreLoanSettings>()>;

    static constexpr int kDefaultDurationDays = 21;
    // The durations a loan may have, as the core accepts them.
    static constexpr int kMinDays = 1;
    static constexpr int kMaxDays = 365;

    // Starts loading at once. Without `terms` (or when they cannot be read) loans last the
    // settings' defaults: 21 days, none per book.
    LoanDialogController(ContactRepository& contacts, PeerList peers, LoanTerms terms = {},
                         QObject* parent = nullptr);

    // The candidates in order: borrower contacts as the repository lists them, then the connected
    // peers of the list. A failed load of either part is logged and leaves that part out.
    static QCoro::Task<QList<BookLendRecipient>> loadRecipients(ContactRepository& contacts,
                                                                PeerList peers);

    bool loading() const { return loading_; }
    const QList<BookLendRecipient>& candidates() const { return recipients_; }
    // The candidates' labels and icons, for the drop-down.
    PersonListModel* recipients() const { return rows_; }
    int selectedIndex() const { return selected_; }
    void select(int index);
    bool canLend() const { return selected_ >= 0; }
    // The chosen recipient, none before a choice.
    std::optional<BookLendRecipient> selected() const;
    int durationDays() const { return durationDays_; }
    // Clamped to 1 to 365 days; only while a duration may be set per book.
    void setDurationDays(int days);
    bool perBookDuration() const { return perBookDuration_; }

signals:
    void changed();

private:
    QCoro::Task<void> load();

    ContactRepository& contacts_;
    PeerList peers_;
    LoanTerms terms_;
    int durationDays_ = kDefaultDurationDays;
    bool perBookDuration_ = false;
    bool loading_ = true;
    QList<BookLendRecipient> recipients_;
    PersonListModel* rows_;
    int selected_ = -1;
};

} // namespace vellumora
