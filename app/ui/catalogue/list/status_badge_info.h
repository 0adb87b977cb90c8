#pragma once

#include <QVariantMap>

namespace vellumora {

class ThemeProvider;

// What a cover's status badge shows for a reading status value: {label (upper-cased), color,
// known}.
QVariantMap statusBadgeInfo(const ThemeProvider& settings, const QString& value);

} // namespace vellumora
