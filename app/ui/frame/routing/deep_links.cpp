/*
 * Passes links from a second launch to the running instance and turns invite links into
 * navigations. The sending side writes one UTF-8 line to a local socket; the listening side splits
 * what arrives into lines and emits a signal for each. The handler drops repeats and links that do
 * not parse, then navigates after a short delay.
 */
#include "ui/frame/routing/deep_links.h"

#include "providers/network/invite_link.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

namespace vellumora {

DeepLinkReceiver::DeepLinkReceiver(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied until it
        // gives null.
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        }
    });
}

QString DeepLinkReceiver::defaultServerName()
{
    // One instance per profile: the data folder names it.
    const QByteArray profile =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toUtf8();
    // Hashing turns a path of any length, separators included, into 16 hex digits (the first 8
    // bytes of the digest). Both launches must see the same path to meet on one name.
    return QStringLiteral("vellumora-") +
           QString::fromLatin1(
               QCryptographicHash::hash(profile, QCryptographicHash::Sha256).toHex().left(16));
}

bool DeepLinkReceiver::forwardToRunningInstance(const QString& serverName, const QString& link,
                                                int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The newline ends the message, since readFrom() takes complete lines only. An empty link
    // sends the newline alone, which arrives as activationRequested().
    socket.write(link.toUtf8() + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

bool DeepLinkReceiver::listen()
{
    // Asked first: listening with access options replaces an existing socket file, so listen()
    // alone would take the name from a running instance.
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (probe.waitForConnected(500))
        return false;
    // Nobody answers: a socket left behind by an instance that ended badly goes.
    QLocalServer::removeServer(serverName_);
    return server_.listen(serverName_);
}

void DeepLinkReceiver::readFrom(QLocalSocket* socket)
{
    // An incomplete line stays in the socket's buffer until a later readyRead brings the rest.
    while (socket->canReadLine()) {
        const QString line = QString::fromUtf8(socket->readLine()).trimmed();
        if (line.isEmpty())
            emit activationRequested();
        else
            emit linkReceived(QUrl(line));
    }
}

DeepLinkHandler::DeepLinkHandler(Navigate navigate, QObject* parent)
    : QObject(parent), navigate_(std::move(navigate))
{
}

void DeepLinkHandler::handle(const QUrl& link)
{
    const QString shown = InviteLink::redactedLink(link);
    qDebug().noquote() << "Deep link: _handleDeepLink called with " + shown;
    const QString text = link.toString();
    // Only the latest link is remembered: A, A handles A once, while A, B, A handles it twice.
    if (lastHandledLink_ == text) {
        qDebug().noquote() << "Deep link: skipped (duplicate)";
        return;
    }
    // Remembered before parsing, so a link that cannot be parsed is not tried again either.
    lastHandledLink_ = text;
    const auto payload = InviteLink::parseInviteUri(link);
    if (!payload) {
        qDebug().noquote() << "Deep link: _parseInviteUri returned null for " + shown;
        return;
    }
    qDebug().noquote() << "Deep link: parsed invite for \"" +
                              payload->value(QStringLiteral("name")).toString() + '"';
    QTimer::singleShot(kNavigationDelayMs, this,
                       [this, payload = *payload] { navigate_(payload); });
}

} // namespace vellumora
