#pragma once

#include "platform/discovery/host_resolver.h"

namespace vellumora {

// Host name look-ups through the operating system's resolver (QHostInfo).
class SystemHostResolver : public HostResolver
{
public:
    QCoro::Task<QList<QHostAddress>> lookup(QString name,
                                            std::chrono::milliseconds timeout) override;
};

} // namespace vellumora
