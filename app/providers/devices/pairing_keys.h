#pragma once

#include <QByteArray>
#include <QString>

namespace vellumora::pairing_keys {

// Bytes of a hexadecimal text: one per whole pair of characters (a last unpaired one is
// ignored), either case. Throws std::invalid_argument for a pair that is not hexadecimal.
QByteArray hexDecode(const QString& text);

// The two keys are the same bytes, compared in constant time.
bool sameKey(const QByteArray& a, const QByteArray& b);

} // namespace vellumora::pairing_keys
