#pragma once

#include "platform/in_memory_secure_store.h"
#include "platform/secure_store.h"

#include <memory>

namespace QKeychain {
class Job;
}

namespace vellumora {

// The operating system's credential store through QtKeychain. When the store cannot be reached
// (no backend, no keyring daemon), the failure is logged once and secrets stay in memory for the
// rest of the run; nothing is ever written to disk in clear.
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("vellumora"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // True once the run fell back to memory.
    bool isInMemory() const { return fallback_ != nullptr; }

private:
    enum class Outcome { Done, NotFound, Unreachable };

    QCoro::Task<Outcome> run(QKeychain::Job* job);

    QString service_;
    bool reached_ = false;
    std::unique_ptr<InMemorySecureStore> fallback_;
};

} // namespace vellumora
