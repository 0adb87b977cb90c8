#include "providers/network/contact_unsealer.h"

#include "providers/hub_directory_provider.h"

namespace vellumora {

QCoro::Task<std::optional<QString>> ContactUnsealer::contactOf(QString nodeId) const
{
    const Log log = log_;
    const auto say = [&log](const QString& line) {
        if (log)
            log(QStringLiteral("[CONTACT-READ] ") + line);
    };
    QPointer<HubDirectoryProvider> directory = directory_;
    if (!directory)
        co_return std::nullopt;
    const std::optional<HubFollow> follow = directory->followFor(nodeId);
    const QString shortId = nodeId.left(8);
    if (!follow) {
        say(QStringLiteral("followFor(%1...): NOT FOUND").arg(shortId));
        co_return std::nullopt;
    }
    say(QStringLiteral("followFor(%1...): found id=%2 status=%3")
            .arg(shortId)
            .arg(follow->id())
            .arg(follow->status()));
    const std::optional<QString>& sealed = follow->encryptedContact();
    say(QStringLiteral("encryptedContact: ") +
        (sealed ? QStringLiteral("%1 chars").arg(sealed->size()) : QStringLiteral("null")));
    if (!sealed || sealed->isEmpty()) {
        say(QStringLiteral("no encrypted contact blob, returning"));
        co_return std::nullopt;
    }
    const QString blob = *sealed;
    std::optional<QString> contact;
    try {
        contact = co_await directory->openContact(blob);
    } catch (...) {
        // Not opened: no contact.
    }
    say(QStringLiteral("decrypted: ") + (contact
                                             ? QStringLiteral("OK (%1 chars)").arg(contact->size())
                                             : QStringLiteral("FAILED")));
    if (contact && contact->isEmpty())
        contact.reset();
    co_return contact;
}

} // namespace vellumora
