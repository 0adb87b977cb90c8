#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vellumora {

class HubDirectoryProvider;

// The contact text another library sealed for this one in its follow: found through this
// library's follow of it and opened with this library's key. Its steps are logged with lengths
// only; the text itself never reaches a log.
class ContactUnsealer
{
public:
    using Log = std::function<void(const QString&)>;

    ContactUnsealer(HubDirectoryProvider& directory, Log log);

    // None without a follow, without a sealed contact, or when it cannot be opened.
    QCoro::Task<std::optional<QString>> open(QString nodeId);

private:
    HubDirectoryProvider& directory_;
    Log log_;
};

} // namespace vellumora
