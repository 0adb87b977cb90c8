#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vellumora {

// A library's published website as another library may open it: trimmed, "https://" put in
// front when it names no http or https scheme, then only an http or https address whose host
// holds a dot; none for anything else (blank, unparsable, another scheme, a bare word).
std::optional<QUrl> safeWebsiteUrl(const QString& text);

} // namespace vellumora
