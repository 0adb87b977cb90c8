/*
 * Sorts a stored cover address into what to load, and decides which file paths count as lying in
 * the covers folder. resolve() tests prefixes in order and leaves whatever matches none of them to
 * isInsideCoversFolder(), which judges the text of the path before it looks at the disk. Both work
 * from coversFolder(), asked anew at each check, so a folder set through setCoversFolder() counts
 * from the next call on.
 */
#include "utils/covers/cover_source.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vellumora {

namespace {

QString& coversFolderOverride()
{
    static QString folder;
    return folder;
}

bool hasParentStep(const QString& path)
{
    // Whole parts are compared, so a name such as "a..b.jpg" passes; backslashes count as
    // separators too.
    const QStringList parts = QString(path).replace('\\', '/').split('/');
    return parts.contains(QStringLiteral(".."));
}

// Below `folder` (not the folder itself), both in the same canonical or clean form.
bool isBelow(const QString& path, const QString& folder)
{
    // The closing slash keeps a sibling out: "/data/covers2/a.jpg" does not begin with
    // "/data/covers/".
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    return path.startsWith(prefix) && path.size() > prefix.size();
}

} // namespace

CoverSource CoverSource::resolve(const QString& coverUrl, const QString& apiBaseUrl,
                                 int localServerPort)
{
    if (coverUrl.isEmpty())
        return {};
    if (coverUrl.startsWith(QLatin1String("/api"))) {
        QString base = apiBaseUrl.startsWith(QLatin1String("http"))
                           ? apiBaseUrl
                           : QStringLiteral("http://127.0.0.1:%1").arg(localServerPort);
        if (base.endsWith('/'))
            base.chop(1);
        return {Kind::Network, base + coverUrl};
    }
    if (coverUrl.startsWith(QLatin1String("http")))
        return {Kind::Network, coverUrl};
    if (!isInsideCoversFolder(coverUrl))
        return {Kind::Refused, coverUrl};
    return {Kind::File, QDir::cleanPath(coverUrl)};
}

QString CoverSource::coversFolder()
{
    if (!coversFolderOverride().isEmpty())
        return coversFolderOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/covers");
}

void CoverSource::setCoversFolder(const QString& folder)
{
    coversFolderOverride() = folder;
}

bool CoverSource::isInsideCoversFolder(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1String("\\\\")) ||
        path.startsWith(QLatin1String("//")) || hasParentStep(path))
        return false;
    const QString normal = QString(path).replace('\\', '/');
    if (QDir::isRelativePath(normal))
        return false;
    const QString folder = QDir::cleanPath(coversFolder());
    if (!isBelow(QDir::cleanPath(normal), folder))
        return false;
    // A link inside the folder must not lead out of it: the nearest existing part of the path
    // is resolved and compared with the resolved folder.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return true; // no folder yet, so nothing below it can be a link
    QString existing = QDir::cleanPath(normal);
    QString rest;
    // Moves missing parts from the path into `rest`: with only "/data/covers" on disk,
    // "/data/covers/new/a.jpg" leaves "/new/a.jpg" to be put back behind the resolved folder.
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf('/');
        // No parent is left to try, as with "C:" or a part directly under the root, so the path is
        // refused.
        if (slash <= 0)
            return false;
        rest = existing.mid(slash) + rest;
        existing.truncate(slash);
    }
    return isBelow(QFileInfo(existing).canonicalFilePath() + rest, canonicalFolder);
}

bool CoverSource::isKeepableCoverAddress(const QString& coverUrl)
{
    return coverUrl.startsWith(QLatin1String("http://")) ||
           coverUrl.startsWith(QLatin1String("https://")) || isInsideCoversFolder(coverUrl);
}

} // namespace vellumora
