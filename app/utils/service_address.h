#pragma once

#include <QString>

#include <mutex>

namespace vellumora {

// A base address of an outside service that start-up may replace (tests point it at a loopback
// server). Reads may come from any thread; trailing slashes are dropped so callers can append
// "/path".
class ServiceAddress
{
public:
    explicit ServiceAddress(const char* defaultValue) : value_(QString::fromLatin1(defaultValue)) {}

    QString get() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(QString value)
    {
        while (value.endsWith(QLatin1Char('/'))) {
            value.chop(1);
        }
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    QString value_;
};

} // namespace vellumora
