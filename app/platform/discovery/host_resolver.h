#pragma once

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <chrono>

namespace vellumora {

// The system's host name look-up.
class HostResolver
{
public:
    virtual ~HostResolver() = default;

    // The addresses of `name` in the resolver's order; throws std::runtime_error when the look-up
    // fails or takes longer than `timeout`.
    virtual QCoro::Task<QList<QHostAddress>> lookup(QString name,
                                                    std::chrono::milliseconds timeout) = 0;
};

} // namespace vellumora
