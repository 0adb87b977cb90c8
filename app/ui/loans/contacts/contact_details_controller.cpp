/*
 * Serves the page of one contact: it builds the information cards from the contact it holds and
 * opens the edit and borrowing pages with it. Both actions wait for the pushed page and go on only
 * when its result is the boolean true. An edit then fetches the contact again by its id and
 * replaces the held one, while a borrowing just emits changed, on which the view reads the cards
 * anew.
 */
#include "ui/loans/contacts/contact_details_controller.h"

#include "data/repositories/contact_repository.h"
#include "providers/theme_provider.h"
#include "utils/async/detached.h"

#include <QDebug>
#include <QPointer>

namespace vellumora {

namespace {

QVariantMap card(const char* key, const QString& label, const QString& value)
{
    return {{QStringLiteral("key"), QString::fromLatin1(key)},
            {QStringLiteral("label"), label.toUpper()},
            {QStringLiteral("value"), value}};
}

QVariantMap withContact(const Contact& contact)
{
    return {{QStringLiteral("contact"), QVariant::fromValue(contact)}};
}

// The type is tested first because toBool converts other kinds as well: the number 1 or the text
// "yes" would pass as true. A page closed with an empty QVariant counts as not saved.
bool closedWithTrue(const QVariant& result)
{
    return result.typeId() == QMetaType::Bool && result.toBool();
}

} // namespace

ContactDetailsController::ContactDetailsController(Deps deps, Contact contact, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), contact_(std::move(contact))
{
}

QString ContactDetailsController::text(const char* key) const
{
    return deps_.translate(QString::fromLatin1(key));
}

bool ContactDetailsController::canBorrow() const
{
    return deps_.settings.canBorrowBooks();
}

QVariantList ContactDetailsController::cards() const
{
    const Contact& c = contact_;
    QVariantList out;
    out.append(card("name", text("contact_name_label"), c.name()));
    // An empty first name gets no card, just like an absent one. Email, phone and notes go by
    // presence alone.
    if (c.firstName() && !c.firstName()->isEmpty())
        out.append(card("first_name", text("contact_first_name_label"), *c.firstName()));
    if (c.email())
        out.append(card("email", text("contact_email_label"), *c.email()));
    if (c.phone())
        out.append(card("phone", text("contact_phone_label"), *c.phone()));
    const QString address = c.formattedAddress();
    if (!address.isEmpty())
        out.append(card("address", text("contact_address_label"), address));
    if (c.notes())
        out.append(card("notes", text("contact_notes_label"), *c.notes()));
    QVariantMap status = card("status", text("status_label"),
                              c.isActive() ? text("status_active") : text("status_inactive"));
    // Lets the view tell the two states apart without comparing translated texts.
    status.insert(QStringLiteral("positive"), c.isActive());
    out.append(status);
    return out;
}

void ContactDetailsController::edit()
{
    runDetached(editContact());
}

void ContactDetailsController::borrow()
{
    runDetached(borrowFromContact());
}

void ContactDetailsController::goBack()
{
    // Calling an empty std::function would throw.
    if (deps_.back)
        deps_.back();
}

QCoro::Task<void> ContactDetailsController::editContact()
{
    // This controller may be gone by the time the pushed page closes, so the guard is tested after
    // each wait.
    QPointer self(this);
    const QVariant saved =
        co_await deps_.pushPage(QStringLiteral("AddContactScreen"), withContact(contact_));
    // Without an id there is nothing to fetch by, and the held contact stays as it was.
    if (!self || !closedWithTrue(saved) || !contact_.id())
        co_return;
    try {
        // Fetched into a local first: when this throws, the page keeps the old contact.
        Contact fresh = co_await deps_.contacts.getContact(*contact_.id());
        if (!self)
            co_return;
        contact_ = std::move(fresh);
        emit changed();
    } catch (const std::exception& e) {
        // Reads no member, so it needs no test of the guard.
        qDebug().noquote() << "Error refreshing contact: " + QString::fromStdString(e.what());
    }
}

QCoro::Task<void> ContactDetailsController::borrowFromContact()
{
    QPointer self(this);
    const QVariant borrowed =
        co_await deps_.pushPage(QStringLiteral("BorrowBookScreen"), withContact(contact_));
    // A borrowing changes nothing of the contact: the page is only drawn again.
    if (self && closedWithTrue(borrowed))
        emit changed();
}

} // namespace vellumora
