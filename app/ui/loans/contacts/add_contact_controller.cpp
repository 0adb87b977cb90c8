/*
 * Drives the contact form: the constructor copies a given contact's values into a hash keyed by
 * the record's JSON keys, setField edits that hash, and validate checks it. A save goes through
 * saveContact, which validates, waits for the library id, builds the body with record and sends it
 * as an update when there is a contact with an id, else as a create. Success closes the form with
 * true; a failure leaves it open with its texts kept.
 */
#include "ui/loans/contacts/add_contact_controller.h"

#include "data/repositories/contact_repository.h"
#include "ui/elements/sheets/snack_bar_host.h"
#include "utils/async/detached.h"
#include "utils/locale/label_text.h"

#include <QPointer>

namespace vellumora {

namespace {

// An empty text becomes JSON null, so a cleared field is sent as null and not as "". A text of
// blanks only still counts as text.
nlohmann::ordered_json textOrNull(const QString& text)
{
    return text.isEmpty() ? nlohmann::ordered_json() : nlohmann::ordered_json(text.toStdString());
}

} // namespace

// "name" has to stay in front: recordOf writes it by hand and takes the rest of the list from the
// second key on.
const QStringList& AddContactController::fieldKeys()
{
    static const QStringList keys{"name",        "first_name", "email",   "phone", "street_address",
                                  "postal_code", "city",       "country", "notes"};
    return keys;
}

AddContactController::AddContactController(Deps deps, std::optional<Contact> contact,
                                           QObject* parent)
    : QObject(parent), deps_(std::move(deps)), contact_(std::move(contact)),
      type_(QStringLiteral("borrower"))
{
    // Without a contact the form starts empty, with the borrower type set above.
    if (!contact_)
        return;
    const Contact& c = *contact_;
    type_ = c.type();
    fields_.insert(QStringLiteral("name"), c.name());
    // From here on an absent value and an empty one are the same, and either is saved as null.
    fields_.insert(QStringLiteral("first_name"), c.firstName().value_or(QString()));
    fields_.insert(QStringLiteral("email"), c.email().value_or(QString()));
    fields_.insert(QStringLiteral("phone"), c.phone().value_or(QString()));
    // The free address only stands in for a missing street address; it is never written back.
    fields_.insert(QStringLiteral("street_address"),
                   c.streetAddress().value_or(c.address().value_or(QString())));
    fields_.insert(QStringLiteral("postal_code"), c.postalCode().value_or(QString()));
    fields_.insert(QStringLiteral("city"), c.city().value_or(QString()));
    fields_.insert(QStringLiteral("country"), c.country().value_or(QString()));
    fields_.insert(QStringLiteral("notes"), c.notes().value_or(QString()));
}

QString AddContactController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

QVariantMap AddContactController::fields() const
{
    QVariantMap out;
    // Puts in every form key, with an empty text where nothing was set, so the view finds each key
    // it asks for.
    for (const QString& key : fieldKeys())
        out.insert(key, fields_.value(key));
    return out;
}

void AddContactController::setField(const QString& key, const QString& value)
{
    // Unknown keys are dropped. An unchanged value also ends here, which keeps a text input that
    // writes back what it was given from setting off another signal.
    if (!fieldKeys().contains(key) || fields_.value(key) == value)
        return;
    fields_.insert(key, value);
    // A message goes once its field is edited; the checks themselves run only on save.
    errors_.remove(key);
    emit changed();
}

bool AddContactController::validate()
{
    errors_.clear();
    // Neither check trims: a name of one blank passes. An empty email is allowed, "a" fails and
    // "a@b" passes.
    if (fields_.value(QStringLiteral("name")).isEmpty())
        errors_.insert(QStringLiteral("name"), text("contact_name_required"));
    const QString email = fields_.value(QStringLiteral("email"));
    if (!email.isEmpty() && !email.contains(QLatin1Char('@')))
        errors_.insert(QStringLiteral("email"), text("contact_email_invalid"));
    // Sent on success too, so that messages from an earlier try disappear.
    emit changed();
    return errors_.isEmpty();
}

nlohmann::ordered_json AddContactController::record(std::optional<qint64> libraryId) const
{
    return recordOf(type_, fields_, libraryId);
}

nlohmann::ordered_json AddContactController::recordOf(const QString& type,
                                                      const QHash<QString, QString>& fields,
                                                      std::optional<qint64> libraryId)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["type"] = type.toStdString();
    // The name goes as typed, even blanks only.
    out["name"] = fields.value(QStringLiteral("name")).toStdString();
    // Writes the eight keys after "name"; ordered_json keeps them in this order.
    for (const QString& key : fieldKeys().mid(1))
        out[key.toStdString()] = textOrNull(fields.value(key));
    // The key is written either way, as null when no library id is stored.
    out["library_owner_id"] = libraryId ? nlohmann::ordered_json(*libraryId) : nullptr;
    out["is_active"] = true;
    return out;
}

void AddContactController::save()
{
    runDetached(saveContact());
}

void AddContactController::back()
{
    deps_.close(QVariant());
}

QCoro::Task<void> AddContactController::saveContact()
{
    // The form may be destroyed during a wait, so this guard is tested after each one, and in the
    // handler, before a member is touched.
    QPointer self(this);
    // A second call during a save stops here, before validate could reset the messages.
    if (saving_ || !validate())
        co_return;
    saving_ = true;
    emit changed();
    try {
        const std::optional<qint64> libraryId = co_await deps_.libraryId();
        if (!self)
            co_return;
        const nlohmann::ordered_json body = record(libraryId);
        if (contact_ && contact_->id())
            co_await deps_.contacts.updateContact(*contact_->id(), body);
        else
            co_await deps_.contacts.createContact(body);
        if (!self)
            co_return;
        // saving_ stays set after a success, so no second save can start while the form closes.
        deps_.snackBars.success(contact_ ? text("contact_updated") : text("contact_created"));
        deps_.close(true);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // Without this reset the check at the top would turn down every further try.
        saving_ = false;
        emit changed();
        deps_.snackBars.error(LabelText::join(text(LabelText::kKey), text("error_creating_contact"),
                                              QString::fromStdString(e.what())));
    }
}

} // namespace vellumora
