/*
 * Reads peer announcements found over DNS-SD and tidies service names in both directions.
 * DiscoveryTxt::read passes each TXT attribute through its own check, and one that fails becomes
 * nullopt without affecting the others. Nothing is kept between calls but the regular expressions,
 * which are built once.
 */
#include "services/covers/discovery_txt.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace vellumora {

namespace {

constexpr qsizetype kMaxLibraryIdLength = 64;
constexpr qsizetype kMaxHostnameLength = 253;

std::optional<QString> matching(const DnsSdService& service, const QString& key,
                                const QRegularExpression& pattern)
{
    const auto raw = service.attribute(key);
    if (!raw)
        return std::nullopt;
    const auto value = QString::fromUtf8(*raw);
    if (!pattern.match(value).hasMatch())
        return std::nullopt;
    return value;
}

std::optional<QString> validIp(const DnsSdService& service)
{
    const auto raw = service.attribute(QStringLiteral("ip"));
    if (!raw || raw->isEmpty() || raw->size() > 45)
        return std::nullopt;
    const auto value = QString::fromLatin1(*raw);
    // Addresses only: no scope, no port, no host names that would lead a later request elsewhere.
    QHostAddress address;
    // QHostAddress also parses IPv6 text that carries a scope after a percent sign, so that sign
    // needs its own test.
    if (value.contains('%') || !address.setAddress(value))
        return std::nullopt;
    return value;
}

std::optional<QString> validHostname(const DnsSdService& service)
{
    const auto raw = service.attribute(QStringLiteral("hostname"));
    if (!raw)
        return std::nullopt;
    const auto value = QString::fromUtf8(*raw);
    if (value.isEmpty() || value.size() > kMaxHostnameLength)
        return std::nullopt;
    // Invalid UTF-8 decodes to the replacement character, so rejecting that also rejects malformed
    // bytes.
    for (const QChar c : value)
        if (c.isSpace() || c.category() == QChar::Other_Control ||
            c.category() == QChar::Other_Format || c == QChar::ReplacementCharacter)
            return std::nullopt;
    return value;
}

} // namespace

DiscoveryTxt DiscoveryTxt::read(const DnsSdService& service)
{
    // The pattern becomes {1,64}, so an empty id fails as well as an overlong one.
    static const QRegularExpression id(
        QStringLiteral("^[A-Za-z0-9._-]{1,%1}$").arg(kMaxLibraryIdLength));
    static const QRegularExpression key(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return DiscoveryTxt{matching(service, QStringLiteral("library_id"), id), validIp(service),
                        validHostname(service), matching(service, QStringLiteral("ed25519"), key),
                        matching(service, QStringLiteral("x25519"), key)};
}

QString announcedServiceName(const QString& libraryName)
{
    // Parentheses go too: "Club (2)" is announced as "Club 2", which cleanServiceName then leaves
    // whole instead of taking the number for a conflict suffix.
    static const QRegularExpression unwanted(QStringLiteral("[^\\p{L}\\p{N}\\s-]"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    return QString(libraryName).remove(unwanted);
}

QString cleanServiceName(const QString& name)
{
    static const QRegularExpression suffix(QStringLiteral("\\s*\\([0-9]+\\)$"));
    QString plain;
    plain.reserve(name.size());
    // Invisible characters go first, because the suffix pattern matches only at the end: a
    // zero-width space after "Name (2)" would otherwise hide the suffix.
    for (const QChar c : name)
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format)
            plain.append(c);
    return plain.remove(suffix);
}

bool isLinkLocalAddress(const QString& address)
{
    return address.startsWith(QStringLiteral("169.254."));
}

} // namespace vellumora
