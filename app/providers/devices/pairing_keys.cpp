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

bool sameKey(const QByteArray& a, const QByteArray& b)
{
    return base::sameKey(bytesOf(a), bytesOf(b));
}

} // namespace vellumora::pairing_keys
