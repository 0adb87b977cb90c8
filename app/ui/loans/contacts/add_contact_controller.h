#pragma once

#include "models/contacts/contact.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace vellumora {

class ContactRepository;
class SnackBarHost;

// The one form for a new contact (always a borrower) and for editing one (which keeps its type).
// The fields are checked when saving; a save stores the keys of the form and closes with true.
class AddContactController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the router")
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(bool showFirstName READ showFirstName CONSTANT)
    // The texts by their keys in the saved record: name, first_name, email, phone,
    // street_address, postal_code, city, country, notes.
    Q_PROPERTY(QVariantMap fields READ fields NOTIFY changed)
    // The message under a field, by the same keys.
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    using Translate = std::function<QString(const QString&)>;

    struct Deps
    {
        ContactRepository& contacts;
        // The library id from the credential store; none when it is not stored.
        std::function<QCoro::Task<std::optional<qint64>>()> libraryId;
        SnackBarHost& snackBars;
        Translate translate;
        // Closes the form with a result.
        std::function<void(QVariant)> close;
    };

    // The form keys in the order of the saved record.
    static const QStringList& fieldKeys();

    AddContactController(Deps deps, std::optional<Contact> contact, QObject* parent = nullptr);

    bool editing() const { return contact_.has_value(); }
    bool showFirstName() const { return type_ == QLatin1String("borrower"); }
    const QString& type() const { return type_; }
    QVariantMap fields() const;
    QVariantMap errors() const { return errors_; }
    bool saving() const { return saving_; }

    Q_INVOKABLE void setField(const QString& key, const QString& value);
    // Shows the messages of the failed checks; true when the form may be saved.
    bool validate();
    // The record the save sends.
    nlohmann::ordered_json record(std::optional<qint64> libraryId) const;
    // The record of a contact of `type` with these fields (by the form keys; absent ones empty).
    static nlohmann::ordered_json recordOf(const QString& type,
                                           const QHash<QString, QString>& fields,
                                           std::optional<qint64> libraryId);

    QCoro::Task<void> saveContact();
    Q_INVOKABLE void save();
    Q_INVOKABLE void back();

signals:
    void changed();

private:
    QString text(const char* key) const;

    Deps deps_;
    std::optional<Contact> contact_;
    QString type_;
    QHash<QString, QString> fields_;
    QVariantMap errors_;
    bool saving_ = false;
};

} // namespace vellumora
