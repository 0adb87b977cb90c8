/*
 * Finds the directory's follow for a node and has the directory open its encrypted contact; a
 * missing directory, follow or contact and a failed opening all end in nullopt.
 */
#include "providers/network/contact_unsealer.h"

#include "providers/hub_directory_provider.h"

namespace vellumora {

QCoro::Task<std::optional<QString>> ContactUnsealer::contactOf(QString nodeId) const
{
    QPointer<HubDirectoryProvider> directory = directory_;
    if (!directory)
        co_return std::nullopt;
    const auto follow = directory->followFor(nodeId);
    if (!follow || !follow->encryptedContact() || follow->encryptedContact()->isEmpty())
        co_return std::nullopt;
    std::optional<QString> contact;
    try {
        contact = co_await directory->openContact(*follow->encryptedContact());
    } catch (...) {
        // Not opened: no contact.
    }
    // An opened but empty text also counts as none.
    if (contact && contact->isEmpty())
        contact.reset();
    co_return contact;
}

} // namespace vellumora
