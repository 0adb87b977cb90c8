#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vellumora::pairing_keys {

// An installation's two public keys as bytes (empty when unknown).
struct PublicKeys
{
    QByteArray ed25519;
    QByteArray x25519;

    bool complete() const { return ed25519.size() == 32 && x25519.size() == 32; }
};

// Bytes of a hexadecimal text: one per whole pair of characters (a last unpaired one is
// ignored), either case. Throws std::invalid_argument for a pair that is not hexadecimal.
QByteArray hexDecode(const QString& text);

// The own keys from the core's JSON text {"ed25519": hex, "x25519": hex} (either absent or null).
// Decodes what it can in that order; `failure` gets the reason when something could not be read.
PublicKeys ownKeysFromJson(const std::optional<QString>& json, QString& failure);

// The offering installation's keys from the pairing answer: "offerer_ed25519" and
// "offerer_x25519", each a list of 32 byte values. None when either is missing or anything else.
std::optional<PublicKeys> offererKeys(const nlohmann::ordered_json& answer);

// The check code both installations show, "123 456"; empty when a key is missing.
QString checkCode(const PublicKeys& own, const PublicKeys& other);

// The two keys are the same bytes, compared in constant time.
bool sameKey(const QByteArray& a, const QByteArray& b);

} // namespace vellumora::pairing_keys
