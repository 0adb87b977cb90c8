#pragma once

#include "models/contacts/book_lend_recipient.h"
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
// nothing itself.
class LoanDialogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that asks")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(vellumora::PersonListModel* recipients READ recipients CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE select NOTIFY changed)
    Q_PROPERTY(bool canLend READ canLend NOTIFY changed)

public:
    using PeerList = std::function<QCoro::Task<ApiResponse>()>;

    // Starts loading at once.
    LoanDialogController(ContactRepository& contacts, PeerList peers, QObject* parent = nullptr);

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

signals:
    void changed();

private:
    QCoro::Task<void> load();

    ContactRepository& contacts_;
    PeerList peers_;
    bool loading_ = true;
    QList<BookLendRecipient> recipients_;
    PersonListModel* rows_;
    int selected_ = -1;
};

} // namespace vellumora
