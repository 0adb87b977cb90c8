#pragma once

#include "utils/locale/language_tags.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace vellumora {

using TranslateFn = std::function<QString(const QString& key)>;

// How old the books on a peer library page are: "never_synced" without a time, else just now,
// minutes, hours or days ago (whole units, truncated; a time in the future is just now), the
// count as `locale` writes it in place of "%d" and "{count}"; a time that does not parse is
// shown as it is.
QString peerStalenessText(const std::optional<QString>& lastSynced, const QDateTime& now,
                          const TranslateFn& translate, const AppLocale& locale);

// Opens a library's website when it is a safe link (safeWebsiteUrl): through `opener`, else the
// system's URL launcher (http and https only).
void openPeerWebsite(const std::optional<QString>& website,
                     const std::function<bool(const QUrl&)>& opener);

// The first character of a name in upper case, or "?".
QString peerNameInitial(const QString& name);

} // namespace vellumora
