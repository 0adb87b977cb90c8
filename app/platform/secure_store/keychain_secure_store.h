#pragma once

#include "platform/secure_store/secure_store.h"

#include <memory>

namespace QKeychain {
class Job;
}

namespace vellumora {

// The operating system's credential store through QtKeychain. A store that cannot be reached (no
// backend, no keyring daemon, a locked keyring) fails the operation with SecureStoreError.
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("vellumora"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    enum class Outcome { Done, NotFound };

    QCoro::Task<Outcome> run(QKeychain::Job* job);

    QString service_;
};

} // namespace vellumora
