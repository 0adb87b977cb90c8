/*
 * Writes, reads and checks invite payloads, and turns them into links and back. Outgoing fields
 * become a short-key object, then base64url text in a long link, which a server may exchange for a
 * short one. Incoming text takes the opposite path: decoding, bounded parsing, renaming to long
 * keys, then the check of the known members. That order matters, because the check and the field
 * reader look up long keys alone. Apart from patterns compiled once, nothing is kept between
 * calls.
 */
#include "providers/network/invite_payload.h"

#include "services/api/api_request_error.h"
#include "services/http/http_client.h"
#include "utils/debug_log.h"
#include "utils/log_redaction.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace vellumora::invite_payload {

namespace {

using namespace std::chrono_literals;

// The members of the outermost object are at depth 1, so values at depth 8 still pass and one at
// depth 9 is refused.
constexpr int kMaxDepth = 8;

// Short key first, long key second; longKey() searches this table when a payload is normalised.
constexpr std::pair<const char*, const char*> kShortKeys[] = {
    {"v", "version"},
    {"n", "name"},
    {"u", "url"},
    {"lu", "library_uuid"},
    {"ek", "ed25519_public_key"},
    {"xk", "x25519_public_key"},
    {"ru", "relay_url"},
    {"mi", "mailbox_id"},
    {"wt", "relay_write_token"},
};

using vellumora::logging::log;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A value of another type is treated like a missing one, so callers need no type check of their
// own.
std::optional<QString> textAt(const Payload& payload, const char* key)
{
    const auto it = payload.find(key);
    if (it == payload.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Parses JSON text, refusing nesting deeper than kMaxDepth. Throws std::runtime_error.
Payload parseBounded(const std::string& text)
{
    const auto depthGuard = [](int depth, Payload::parse_event_t, Payload&) {
        // Throwing stops the parse at once, whereas returning false would only drop the element
        // and go on. The exception is not a Payload::exception, so it passes the catch below
        // unchanged.
        if (depth > kMaxDepth)
            throw std::runtime_error("FormatException: the payload is nested too deeply");
        return true;
    };
    try {
        return Payload::parse(text, depthGuard);
    } catch (const Payload::exception& e) {
        throw std::runtime_error(std::string("FormatException: ") + e.what());
    }
}

bool loopbackPeersAllowed()
{
    // Read anew at each call; no value other than exactly "1" turns it on.
    return qgetenv("VELLUMORA_ALLOW_LOOPBACK_PEERS") == "1";
}

// An address a peer may give for itself: http or https, a host, no user information, query or
// fragment; never this machine (loopback, unspecified), link-local, multicast or reserved.
bool isPeerAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    if (url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    // Lower case is needed because the comparisons and the name pattern below know lower-case
    // letters only.
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return loopbackPeersAllowed();
    QHostAddress address;
    // A host that does not parse as an IP address is taken as a name and judged by its spelling,
    // without a lookup.
    if (!address.setAddress(host)) {
        static const QRegularExpression name(QStringLiteral("^[a-z0-9.-]+$"));
        return name.match(host).hasMatch();
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool mapped = false;
        const quint32 v4 = address.toIPv4Address(&mapped);
        if (mapped)
            address = QHostAddress(v4);
    }
    if (address.isLoopback())
        return loopbackPeersAllowed();
    if (address.isNull() || address.isLinkLocal() || address.isMulticast() ||
        address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        return false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 first = address.toIPv4Address() >> 24;
        return first != 0 && first < 224;
    }
    return true;
}

// This searches within the text, so a pattern must carry its own "^" and "$" to cover the whole of
// it.
bool matches(const QString& text, const QRegularExpression& pattern)
{
    return pattern.match(text).hasMatch();
}

const QRegularExpression& idPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern;
}

QString withDefaultScheme(const QString& url)
{
    if (url.contains(QLatin1String("://")))
        return url;
    return QStringLiteral("http://") + url;
}

// The long-key name of a member, or the key itself.
std::string longKey(const std::string& key)
{
    for (const auto& [shortKey, longName] : kShortKeys)
        if (key == shortKey)
            return longName;
    return key;
}

} // namespace

// The order of the assignments is the order of the members in the encoded text, since the JSON
// type keeps insertion order.
Payload buildInvitePayload(const InviteFields& fields)
{
    Payload payload = Payload::object();
    payload["v"] = kVersion;
    payload["n"] = utf8(fields.name.value_or(QString()));
    payload["u"] = utf8(fields.url);
    // Pointers to the optionals avoid copying the texts. In the loop, *value asks whether a text
    // is present and **value reads it.
    const std::pair<const char*, const std::optional<QString>*> optional[] = {
        {"lu", &fields.libraryUuid},     {"ek", &fields.ed25519PublicKey},
        {"xk", &fields.x25519PublicKey}, {"ru", &fields.relayUrl},
        {"mi", &fields.mailboxId},       {"wt", &fields.relayWriteToken}};
    for (const auto& [key, value] : optional)
        if (*value)
            payload[key] = utf8(**value);
    return payload;
}

QString encodePayload(const Payload& payload)
{
    const QByteArray json = QByteArray::fromStdString(payload.dump());
    // Leaving out the padding keeps "=" out of the query: {"v":4} is 7 bytes, which makes 12
    // characters with padding and 10 without.
    return QString::fromLatin1(
        json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString encodeInviteLink(const Payload& payload, const QString& baseUrl)
{
    QString base = baseUrl;
    // Both spellings of the relay key are tried, so compact and normalised payloads give the same
    // base.
    if (const auto relay = textAt(payload, "ru"))
        base = *relay;
    else if (const auto relayUrl = textAt(payload, "relay_url"))
        base = *relayUrl;
    return base + QStringLiteral("/invite?d=") + encodePayload(payload);
}

QCoro::Task<QString> createInviteLink(Payload payload, QString baseUrl)
{
    // The long link is built before any request, so there is an answer to fall back on whatever
    // the server does.
    const QString longLink = encodeInviteLink(payload, baseUrl);
    // Cutting the base out of the finished link sends the request to the same server the long link
    // names, be it the relay or baseUrl.
    const QString base = longLink.left(longLink.indexOf(QStringLiteral("/invite?d=")));
    // The payload travels as a JSON text inside the body, not as a nested object.
    nlohmann::ordered_json body{{"payload", payload.dump()}};
    std::optional<QString> shortLink;
    try {
        const HttpClient client({}, 5s, 5s);
        HttpRequest request =
            HttpRequest::make("POST", base + QStringLiteral("/api/invite"), std::move(body));
        request.maxResponseBytes = 64 * 1024;
        const HttpResponse response = co_await client.send(std::move(request));
        // A reply with another status leaves shortLink empty, and the long link is returned.
        if (response.statusCode == 201 && response.data.is_object()) {
            const auto url = textAt(response.data, "url");
            // Only a web address goes into a QR code or a message.
            if (url && !url->isEmpty() &&
                (url->startsWith(QLatin1String("https://")) ||
                 url->startsWith(QLatin1String("http://"))))
                shortLink = url;
        }
    } catch (const ApiRequestError& error) {
        log(QStringLiteral("createInviteLink: hub unreachable, using long format: ") +
            error.message());
    } catch (const std::exception& error) {
        log(QStringLiteral("createInviteLink: hub unreachable, using long format: ") +
            QString::fromUtf8(error.what()));
    }
    co_return shortLink.value_or(longLink);
}

Payload normalizeInvitePayload(const Payload& payload)
{
    if (!payload.is_object())
        return payload;
    // A null "v" is treated as missing, and "version" is tried next. This makes a second
    // normalisation harmless: the long keys are found and map to themselves.
    auto version = payload.find("v");
    if (version == payload.end() || version->is_null())
        version = payload.find("version");
    // Compared as a double, so 4 and 4.0 both count as version 4. A version given as the text "4"
    // does not, and the payload is returned unchanged.
    if (version == payload.end() || !version->is_number() || version->get<double>() != kVersion)
        return payload;
    Payload result = Payload::object();
    // When a payload holds both "n" and "name", the later one supplies the value.
    for (const auto& [key, value] : payload.items())
        result[longKey(key)] = value; // a repeated key keeps its first place
    return result;
}

Payload decodePayload(const QString& encoded)
{
    // Checked before anything is copied or decoded, which bounds the work of every later step.
    if (encoded.size() > kMaxEncodedLength)
        throw std::runtime_error("FormatException: the payload is too long");
    QByteArray text = encoded.trimmed().toLatin1();
    // Folds the standard base64 alphabet into the URL one, so a single decoder setting reads both.
    text.replace('+', '-').replace('/', '_');
    while (text.endsWith('='))
        text.chop(1);
    // One character left over carries 6 bits, too few for a byte, so no valid encoding has such a
    // length; 5 characters are refused, 6 and 7 are not.
    if (text.size() % 4 == 1)
        throw std::runtime_error("FormatException: Invalid base64url length");
    // Padding is rebuilt from the length after any that came with the text was stripped: 10
    // characters get two "=" to make 12.
    while (text.size() % 4 != 0)
        text.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw std::runtime_error("FormatException: Invalid base64url data");
    // Invalid bytes turn into replacement characters when read as UTF-8, so writing the text back
    // gives different bytes.
    if (QString::fromUtf8(*decoded).toUtf8() != *decoded)
        throw std::runtime_error("FormatException: Invalid UTF-8 data");
    const Payload parsed = parseBounded(decoded.decoded.toStdString());
    if (!parsed.is_object())
        throw std::runtime_error("FormatException: the payload is not a JSON object");
    // Normalising must come first: invalidReason() would not find a name still stored under "n".
    Payload normalised = normalizeInvitePayload(parsed);
    if (const auto reason = invalidReason(normalised))
        throw std::runtime_error("FormatException: " + reason->toStdString());
    return normalised;
}

std::optional<QString> invalidReason(const Payload& p)
{
    // A null member counts as absent and is not checked further. The two helpers below use at(),
    // which throws for a missing key, so each use must follow a successful present().
    const auto present = [&p](const char* key) {
        const auto it = p.find(key);
        return it != p.end() && !it->is_null();
    };
    const auto isText = [&p](const char* key) { return p.at(key).is_string(); };
    const auto member = [&p](const char* key) {
        return QString::fromStdString(p.at(key).get<std::string>());
    };

    if (present("name")) {
        if (!isText("name"))
            return QStringLiteral("the name is not a text");
        const QString name = member("name");
        // Counts code points rather than UTF-16 units, so an emoji outside the basic plane is one
        // character, not two.
        if (name.toUcs4().size() > kMaxNameLength)
            return QStringLiteral("the name is longer than %1 characters").arg(kMaxNameLength);
        // Line and paragraph separators are refused along with control characters, which keeps the
        // name on one line where it is shown.
        for (const char32_t c : name.toUcs4())
            if (QChar::category(c) == QChar::Other_Control ||
                QChar::category(c) == QChar::Separator_Line ||
                QChar::category(c) == QChar::Separator_Paragraph)
                return QStringLiteral("the name holds control characters");
    }
    if (present("url")) {
        if (!isText("url"))
            return QStringLiteral("the address is not a text");
        const QString url = member("url");
        if (url.startsWith(QLatin1String("relay://"))) {
            if (!matches(url.mid(8), idPattern()))
                return QStringLiteral("the relay address is malformed");
        } else if (!url.isEmpty() && !isPeerAddress(withDefaultScheme(url))) {
            return QStringLiteral("the address is not one a library may give");
        }
    }
    // No default scheme is added here: a relay address must bring its own http or https, and an
    // empty one is refused.
    if (present("relay_url") && (!isText("relay_url") || !isPeerAddress(member("relay_url"))))
        return QStringLiteral("the relay address is not one a library may give");
    // 64 hexadecimal digits are a key of 32 bytes; upper and lower case are both accepted.
    static const QRegularExpression key(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    for (const char* name : {"ed25519_public_key", "x25519_public_key"})
        if (present(name) && (!isText(name) || !matches(member(name), key)))
            return QStringLiteral("%1 is not 64 hexadecimal digits").arg(QLatin1String(name));
    for (const char* name : {"library_uuid", "mailbox_id"})
        if (present(name) && (!isText(name) || !matches(member(name), idPattern())))
            return QStringLiteral("%1 is malformed").arg(QLatin1String(name));
    // The alphabet covers both base64 variants and their padding.
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9_+/=-]{1,256}$"));
    if (present("relay_write_token") &&
        (!isText("relay_write_token") || !matches(member("relay_write_token"), token)))
        return QStringLiteral("the relay write token is malformed");
    return std::nullopt;
}

// Tries the readings in a fixed order: JSON, long link, short link. A reading that fails falls
// through to the next instead of ending the scan.
std::optional<Payload> parseScannedInvite(const QString& raw,
                                          const std::function<void(const QString&)>& onShortLink)
{
    // Twice the payload limit leaves room for the link around it and for percent escapes;
    // decodePayload() still applies its own limit to the value.
    if (raw.size() > kMaxEncodedLength * 2)
        return std::nullopt;
    // A payload as JSON, with a name.
    try {
        // An ordinary link is no JSON and throws here, which is the expected way on to the link
        // readings below.
        const Payload parsed = parseBounded(raw.toStdString());
        if (parsed.is_object()) {
            Payload normalised = normalizeInvitePayload(parsed);
            if (normalised.contains("name") && !normalised["name"].is_null() &&
                !invalidReason(normalised))
                return normalised;
        }
    } catch (...) {
    }
    const QUrl uri(raw.trimmed(), QUrl::StrictMode);
    if (!uri.isValid() || uri.scheme().isEmpty())
        return std::nullopt;
    // A long link.
    const QUrlQuery query(uri);
    // Neither host nor path is looked at: a "d" that decodes is enough.
    if (query.hasQueryItem(QStringLiteral("d"))) {
        try {
            return decodePayload(query.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded));
        } catch (...) {
        }
    }
    // A short link: its page is fetched by the caller.
    const QStringList segments = uri.path().split('/', Qt::SkipEmptyParts);
    // The path "/i/Ab3" splits into "i" and "Ab3" and matches; "/i" alone or a longer path does
    // not.
    if (segments.size() == 2 && segments[0] == QLatin1String("i")) {
        onShortLink(raw);
        return std::nullopt;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<Payload>> resolveShortInvite(QString url)
{
    std::optional<Payload> result;
    try {
        log(QStringLiteral("resolveShortInvite: fetching ") + redactForLog(url));
        const QUrl target(url, QUrl::StrictMode);
        // Checked before the client is used; the throw is caught below and ends as a logged
        // failure with no result.
        if (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))
            throw std::runtime_error("only http and https links are resolved");
        const HttpClient client({}, 5s, 5s);
        HttpRequest request = HttpRequest::make("GET", url);
        // The page is taken as raw bytes, because the payload is searched for in its text.
        request.responseType = HttpResponseType::Bytes;
        request.maxResponseBytes = kMaxShortLinkPage;
        const HttpResponse response = co_await client.send(std::move(request));
        const QString body = QString::fromUtf8(response.bytes);
        log(QStringLiteral("resolveShortInvite: got %1 chars, status=%2")
                .arg(body.size())
                .arg(response.statusCode));
        // Tried in this order: the page's script variable first, then a deep link anywhere in the
        // text. The capture holds the encoded payload alone.
        static const QRegularExpression patterns[] = {
            QRegularExpression(QStringLiteral(R"re(var\s+data\s*=\s*"([A-Za-z0-9_-]+)")re")),
            QRegularExpression(QStringLiteral(R"re(vellumora://invite\?d=([A-Za-z0-9_-]+))re")),
        };
        for (const auto& pattern : patterns) {
            const auto match = pattern.match(body);
            if (!match.hasMatch())
                continue;
            // A payload that does not decode throws out of the loop, so the second pattern is not
            // tried after it.
            Payload payload = decodePayload(match.captured(1));
            if (payload.contains("name") && !payload["name"].is_null())
                result = std::move(payload);
            // The first pattern that matches decides, even when its payload has no name.
            break;
        }
    } catch (const ApiRequestError& error) {
        log(QStringLiteral("resolveShortInvite: ") + error.message());
    } catch (const std::exception& error) {
        log(QStringLiteral("resolveShortInvite: ") + QString::fromUtf8(error.what()));
    }
    co_return result;
}

// Reads long keys only, so a compact payload must be normalised first or its values count as
// absent. It checks types, not contents; that is the work of invalidReason().
InviteFields readInviteFields(const Payload& p)
{
    InviteFields fields;
    fields.name = textAt(p, "name");
    fields.url = textAt(p, "url").value_or(QString());
    fields.libraryUuid = textAt(p, "library_uuid");
    fields.ed25519PublicKey = textAt(p, "ed25519_public_key");
    fields.x25519PublicKey = textAt(p, "x25519_public_key");
    fields.relayUrl = textAt(p, "relay_url");
    fields.mailboxId = textAt(p, "mailbox_id");
    fields.relayWriteToken = textAt(p, "relay_write_token");
    return fields;
}

bool isOwnInvite(const InviteFields& invite, const nlohmann::ordered_json& ownConfig)
{
    if (!ownConfig.is_object())
        return false;
    const auto same = [&ownConfig](const std::optional<QString>& theirs, const char* key,
                                   Qt::CaseSensitivity cs) {
        const auto mine = textAt(ownConfig, key);
        // Both sides must be present and theirs not empty, otherwise two blank values would make a
        // foreign invite look like our own.
        return theirs && !theirs->isEmpty() && mine && theirs->compare(*mine, cs) == 0;
    };
    // One match is enough. Keys are compared without regard to case because "AB" and "ab" are the
    // same hexadecimal byte, while in the ids a different case is a different id.
    return same(invite.ed25519PublicKey, "ed25519_public_key", Qt::CaseInsensitive) ||
           same(invite.libraryUuid, "library_uuid", Qt::CaseSensitive) ||
           same(invite.mailboxId, "mailbox_id", Qt::CaseSensitive);
}

QVariantMap toVariantMap(const Payload& payload)
{
    // Goes through JSON text to cross between the two libraries. The map sorts its keys, so the
    // written order of the members is lost; a payload that is not an object gives an empty map.
    return QJsonDocument::fromJson(QByteArray::fromStdString(payload.dump())).toVariant().toMap();
}

Payload fromVariantMap(const QVariantMap& map)
{
    const QByteArray json = QJsonDocument::fromVariant(map).toJson(QJsonDocument::Compact);
    // Without exceptions a failed parse yields a discarded value, for which is_object() is false.
    return Payload::parse(json.toStdString(), nullptr, /*allow_exceptions=*/false);
}

} // namespace vellumora::invite_payload
