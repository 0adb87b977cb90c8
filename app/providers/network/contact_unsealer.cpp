#include "providers/network/contact_unsealer.h"

#include "providers/hub_directory_provider.h"

#include <QPointer>

namespace vellumora {

ContactUnsealer::ContactUnsealer(HubDirectoryProvider& directory, Log log)
    : directory_(directory), log_(std::move(log))
{
}

QCoro::Task<std::optional<QString>> ContactUnsealer::open(QString nodeId)
{
    const Log log = log_;
    const auto say = [&log](const QString& line) {
        if (log)
            log(QStringLiteral("[CONTACT-READ] ") + line);
    };
    QPointer<HubDirectoryProvider> directory(&directory_);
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
    const std::optional<QString> text = co_await directory->openContact(blob);
    say(QStringLiteral("decrypted: ") +
        (text ? QStringLiteral("OK (%1 chars)").arg(text->size()) : QStringLiteral("FAILED")));
    co_return text;
}

} // namespace vellumora
