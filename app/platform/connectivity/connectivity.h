#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

#include <memory>

namespace vellumora {

// How the computer is connected. `unknown`: connected, over a medium the platform does not name;
// `none`: not connected.
enum class ConnectionKind { wifi, ethernet, mobile, bluetooth, unknown, none };

// The platform's connectivity state. One process-wide instance; tests put a fake in its place.
class Connectivity : public QObject
{
    Q_OBJECT

public:
    ~Connectivity() override = default;

    // True when the platform reports any network, false when it reports none. A platform that
    // cannot tell counts as connected, so that nothing is refused on a guess.
    virtual QCoro::Task<bool> hasNetwork() = 0;

    // The current connection kinds: [none] when disconnected. This default knows only whether
    // there is a network ([unknown] when there is).
    virtual QCoro::Task<QList<ConnectionKind>> connectionKinds();

    static Connectivity& instance();
    // nullptr puts the platform adapter back.
    static void replaceInstanceForTests(std::unique_ptr<Connectivity> replacement);

signals:
    // The kinds after a change the platform reported.
    void connectionKindsChanged(const QList<vellumora::ConnectionKind>& kinds);
};

} // namespace vellumora
