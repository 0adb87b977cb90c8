/*
 * Answers connectivity queries from one stored list, which change() replaces before it emits the
 * signal, so a slot that asks again gets the new kinds.
 */
#pragma once

#include "platform/connectivity/connectivity.h"

#include <QList>

namespace vellumora::testing {

// Connection kinds the test sets; change() reports a change as the platform would.
class FakeConnectivity : public Connectivity
{
public:
    explicit FakeConnectivity(QList<ConnectionKind> kinds = {ConnectionKind::wifi})
        : kinds_(std::move(kinds))
    {
    }

    // An empty list counts as having a network, since only the none kind denies it.
    QCoro::Task<bool> hasNetwork() override { co_return !kinds_.contains(ConnectionKind::none); }
    QCoro::Task<QList<ConnectionKind>> connectionKinds() override
    {
        ++asked;
        // Returning a local copy leaves kinds_ intact for later calls.
        QList<ConnectionKind> kinds = kinds_;
        co_return kinds;
    }

    void change(QList<ConnectionKind> kinds)
    {
        kinds_ = std::move(kinds);
        emit connectionKindsChanged(kinds_);
    }

    int asked = 0;

private:
    QList<ConnectionKind> kinds_;
};

} // namespace vellumora::testing
