#pragma once

#include <QString>

namespace vellumora {

// The text an HTML fragment shows: tags dropped, entities decoded, scripts and styles left out,
// white space runs collapsed to one space and the ends trimmed.
QString htmlToPlainText(const QString& html);

} // namespace vellumora
