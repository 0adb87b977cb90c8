#include "platform/secure_store/in_memory_secure_store.h"

#include <sodium.h>

namespace vellumora {

namespace {

void wipe(QString& value)
{
    if (!value.isEmpty()) {
        value.detach();
        sodium_memzero(value.data(), static_cast<size_t>(value.size()) * sizeof(QChar));
    }
    value.clear();
}

} // namespace

InMemorySecureStore::~InMemorySecureStore()
{
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        wipe(it.value());
    }
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        co_return std::nullopt;
    }
    co_return QString(*it); // a copy: the stored value must stay
}

QCoro::Task<void> InMemorySecureStore::write(QString key, QString value)
{
    auto it = values_.find(key);
    if (it != values_.end()) {
        wipe(it.value());
        it.value() = std::move(value);
    } else {
        values_.insert(key, std::move(value));
    }
    co_return;
}

QCoro::Task<void> InMemorySecureStore::remove(QString key)
{
    auto it = values_.find(key);
    if (it != values_.end()) {
        wipe(it.value());
        values_.erase(it);
    }
    co_return;
}

} // namespace vellumora
