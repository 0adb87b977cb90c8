#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace vellumora {

// A failure of the protected credential store, passed on to callers unchanged.
class SecureStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The operating system's protected credential store: text values by key. Every operation
// completes asynchronously and throws SecureStoreError on failure.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // The value under `key`, none when nothing is stored.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace vellumora
