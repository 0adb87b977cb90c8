/*
 * Copies the core's directory registration record into the application's immutable config,
 * decoding its standard strings as UTF-8 into QString and taking the flags over as they are.
 */
#include "models/network/directory_config.h"

#include "protocol/records/hub_records.h"

namespace vellumora {

DirectoryConfig DirectoryConfig::fromCore(const protocol::CoreDirectoryConfig& record)
{
    return DirectoryConfig(Fields{
        .nodeId = QString::fromStdString(record.nodeId),
        .isListed = record.isListed,
        .requiresApproval = record.requiresApproval,
        .acceptFrom = QString::fromStdString(record.acceptFrom),
        .allowBorrowing = record.allowBorrowing,
    });
}

} // namespace vellumora
