#pragma once

#include "services/translation_service.h"

#include <QString>

namespace vellumora::testing {

// A translation that shows what was asked: the key, then " name=value" for each value, so that
// a test reads which text a controller chose and with what.
inline QString echoTranslation(const QString& key, const TranslationParams& params)
{
    QString out = key;
    for (const auto& [name, value] : params)
        out += QLatin1Char(' ') + name + QLatin1Char('=') + value;
    return out;
}

} // namespace vellumora::testing
