#pragma once

#include "models/contacts/contact.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class ContactRepository;
class ThemeProvider;

// One contact of the library, a borrower or another library, with the edit and the "borrow from
// this contact" actions. After a saved edit the contact is read again.
class ContactDetailsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(QString fullName READ fullName NOTIFY changed)
    Q_PROPERTY(bool isBorrower READ isBorrower NOTIFY changed)
    Q_PROPERTY(bool canBorrow READ canBorrow NOTIFY changed)
    // The information cards in order: {key, label (upper case), value, positive (status only)}.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    using Translate = std::function<QString(const QString&)>;

    struct Deps
    {
        ContactRepository& contacts;
        const ThemeProvider& settings;
        Translate translate;
        // Opens a page that is no route; completes with its result.
        std::function<QCoro::Task<QVariant>(QString screen, QVariantMap args)> pushPage;
        std::function<void()> back;
    };

    ContactDetailsController(Deps deps, Contact contact, QObject* parent = nullptr);

    const Contact& contact() const { return contact_; }
    QString fullName() const { return contact_.fullName(); }
    bool isBorrower() const { return contact_.type() == QLatin1String("borrower"); }
    bool canBorrow() const;
    QVariantList cards() const;

    QCoro::Task<void> editContact();
    QCoro::Task<void> borrowFromContact();
    Q_INVOKABLE void edit();
    Q_INVOKABLE void borrow();
    Q_INVOKABLE void goBack();

signals:
    void changed();

private:
    QString text(const char* key) const;

    Deps deps_;
    Contact contact_;
};

} // namespace vellumora
