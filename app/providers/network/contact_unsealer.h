#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

namespace vellumora {

class HubDirectoryProvider;

// The contact text a followed library sealed for this one: the sealed text of our follow of it,
// opened with our key. The text is the other library's: shown as plain text, never logged.
class ContactUnsealer
{
public:
    explicit ContactUnsealer(HubDirectoryProvider& directory) : directory_(&directory) {}

    // None without a follow that carries a sealed contact, when it cannot be opened, or when it
    // opens to an empty text.
    QCoro::Task<std::optional<QString>> contactOf(QString nodeId) const;

private:
    QPointer<HubDirectoryProvider> directory_;
};

} // namespace vellumora
