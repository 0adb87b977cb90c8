#pragma once

// Conversions between the facade's Qt values and the bridge's wire values, for the facade families
// that share them: text() goes from Qt to the wire, qtext() back.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vellumora::ffi_wire {

// The wire carries ids and counts as 32-bit numbers. Cutting a wider value would address another
// record, so such a value fails the method instead.
inline std::int32_t wire32(std::int64_t value)
{
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        throw std::out_of_range("Number out of range for the core: " + std::to_string(value));
    return static_cast<std::int32_t>(value);
}

inline std::optional<std::int32_t> wire32(const std::optional<std::int64_t>& value)
{
    if (!value)
        return std::nullopt;
    return wire32(*value);
}

inline std::string text(const QString& value)
{
    return value.toStdString();
}

inline std::optional<std::string> text(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    return value->toStdString();
}

// The other way: wire text to Qt text.
inline QString qtext(const std::string& value)
{
    return QString::fromStdString(value);
}

inline QString qtext(const char* value)
{
    return QString::fromUtf8(value);
}

inline std::optional<QString> qtext(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    return QString::fromStdString(*value);
}

inline std::vector<std::string> texts(const QStringList& values)
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(values.size()));
    for (const QString& v : values)
        out.push_back(v.toStdString());
    return out;
}

// The core counts deletions unsigned; callers read a signed count, and the largest one stands for
// anything beyond it rather than a negative number.
inline std::int64_t signedCount(std::uint64_t count)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(count > largest ? largest : count);
}

} // namespace vellumora::ffi_wire
