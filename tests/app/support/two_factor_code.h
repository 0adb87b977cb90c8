#pragma once

// The six-digit time-based code of a base32 secret (30 s steps, SHA-1), as an authenticator app
// shows it; `stepOffset` moves it by whole steps.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QString>

namespace vellumora::testing {

inline QString twoFactorCodeNow(const QString& secret, qint64 stepOffset = 0)
{
    QByteArray key;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : secret.toUpper()) {
        const int value = c >= 'A' && c <= 'Z'   ? c.unicode() - 'A'
                          : c >= '2' && c <= '7' ? c.unicode() - '2' + 26
                                                 : -1;
        if (value < 0)
            continue;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            key.append(char((buffer >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    }
    const quint64 step = quint64(QDateTime::currentSecsSinceEpoch() / 30 + stepOffset);
    QByteArray counter(8, 0);
    for (int i = 0; i < 8; ++i)
        counter[7 - i] = char((step >> (8 * i)) & 0xFF);
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    const int offset = mac[19] & 0x0F;
    const quint32 binary =
        (quint32(mac[offset] & 0x7F) << 24) | (quint32(quint8(mac[offset + 1])) << 16) |
        (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    return QStringLiteral("%1").arg(binary % 1000000, 6, 10, QLatin1Char('0'));
}

// A code the server refuses now: the right one with its first digit changed.
inline QString wrongTwoFactorCodeNow(const QString& secret)
{
    QString wrong = twoFactorCodeNow(secret);
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    return wrong;
}

} // namespace vellumora::testing
