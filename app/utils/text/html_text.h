#pragma once

#include <QString>

namespace vellumora {

// The text an HTML fragment shows: tags dropped, entities decoded, scripts and styles left out,
// white space runs collapsed to one space and the ends trimmed.
QString htmlToPlainText(const QString& html);

// The text content of the document's body with its scripts and styles removed, white space as it
// stands; empty without a body.
QString htmlBodyText(const QString& html);

} // namespace vellumora
