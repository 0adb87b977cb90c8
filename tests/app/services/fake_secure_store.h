#pragma once

#include "platform/secure_store/in_memory_secure_store.h"

#include <QCoro/QCoroTimer>
#include <QSet>

#include <chrono>

namespace vellumora::testing {

// An in-memory store that counts its operations, can answer late and can fail on demand.
class FakeSecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        co_await pause();
        if (failReads > 0) {
            --failReads;
            throw SecureStoreError("read failed");
        }
        co_return co_await values.read(std::move(key));
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        ++writes;
        co_await pause();
        if (failWrites) {
            throw SecureStoreError("write failed");
        }
        co_await values.write(std::move(key), std::move(value));
    }

    QCoro::Task<void> remove(QString key) override
    {
        ++removes;
        co_await pause();
        if (failRemoveOf.contains(key)) {
            throw SecureStoreError("delete failed");
        }
        co_await values.remove(std::move(key));
    }

    // Direct access that is not counted.
    void put(const QString& key, const QString& value) { QCoro::waitFor(values.write(key, value)); }
    std::optional<QString> peek(const QString& key) { return QCoro::waitFor(values.read(key)); }

    InMemorySecureStore values;
    int reads = 0;
    int writes = 0;
    int removes = 0;
    int failReads = 0;
    bool failWrites = false;
    QSet<QString> failRemoveOf;
    std::chrono::milliseconds delay{0};

private:
    QCoro::Task<void> pause()
    {
        if (delay.count() > 0) {
            co_await QCoro::sleepFor(delay);
        }
    }
};

} // namespace vellumora::testing
