#pragma once

#include "platform/secure_store/secure_store.h"

#include <QHash>

namespace vellumora {

// Keeps secrets in process memory only: the fallback of a run without an OS credential store,
// and the store of tests. Removed or overwritten values are wiped.
class InMemorySecureStore : public SecureStore
{
public:
    ~InMemorySecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    bool contains(const QString& key) const { return values_.contains(key); }

private:
    QHash<QString, QString> values_;
};

} // namespace vellumora
