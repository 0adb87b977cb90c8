#include "providers/devices/pairing_keys.h"

#include "base/pairing_check_code.h"

#include <span>
#include <stdexcept>

namespace vellumora::pairing_keys {

namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

std::optional<QByteArray> keyFromByteList(const nlohmann::ordered_json& answer, const char* name)
{
    if (!answer.contains(name) || !answer[name].is_array() || answer[name].size() != 32)
        return std::nullopt;
    QByteArray key;
    for (const auto& value : answer[name]) {
        if (!value.is_number_unsigned() || value.get<unsigned>() > 255)
            return std::nullopt;
        key.append(static_cast<char>(value.get<unsigned>()));
    }
    return key;
}

} // namespace

QByteArray hexDecode(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        bool ok = false;
        const uint value = text.mid(i, 2).toUInt(&ok, 16);
        if (!ok || text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))
            throw std::invalid_argument("FormatException: not a hexadecimal pair: " +
                                        text.mid(i, 2).toStdString());
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

PublicKeys ownKeysFromJson(const std::optional<QString>& json, QString& failure)
{
    PublicKeys keys;
    try {
        if (!json)
            throw std::invalid_argument("no public keys");
        const auto object = nlohmann::ordered_json::parse(json->toStdString());
        if (!object.is_object())
            throw std::invalid_argument("the public keys are not a JSON object");
        for (const auto& [name, into] :
             {std::pair{"ed25519", &keys.ed25519}, std::pair{"x25519", &keys.x25519}}) {
            if (object.contains(name) && !object[name].is_null())
                *into = hexDecode(QString::fromStdString(object[name].get<std::string>()));
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    return keys;
}

std::optional<PublicKeys> offererKeys(const nlohmann::ordered_json& answer)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto ed25519 = keyFromByteList(answer, "offerer_ed25519");
    const auto x25519 = keyFromByteList(answer, "offerer_x25519");
    if (!ed25519 || !x25519)
        return std::nullopt;
    return PublicKeys{*ed25519, *x25519};
}

QString checkCode(const PublicKeys& own, const PublicKeys& other)
{
    return QString::fromStdString(base::pairingCheckCode(
        bytesOf(own.ed25519), bytesOf(own.x25519), bytesOf(other.ed25519), bytesOf(other.x25519)));
}

bool sameKey(const QByteArray& a, const QByteArray& b)
{
    return base::sameKey(bytesOf(a), bytesOf(b));
}

} // namespace vellumora::pairing_keys
