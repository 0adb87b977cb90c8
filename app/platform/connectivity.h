#pragma once

#include <QCoro/QCoroTask>

#include <memory>

namespace vellumora {

// The platform's connectivity state. One process-wide instance; tests put a fake in its place.
class Connectivity
{
public:
    virtual ~Connectivity() = default;

    // True when the platform reports any network, false when it reports none. A platform that
    // cannot tell counts as connected, so that nothing is refused on a guess.
    virtual QCoro::Task<bool> hasNetwork() = 0;

    static Connectivity& instance();
    // nullptr puts the platform adapter back.
    static void replaceInstanceForTests(std::unique_ptr<Connectivity> replacement);
};

} // namespace vellumora
