#include "utils/files/picked_file.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace vellumora {

namespace {

QString limitMessage(const QString& path, qint64 maxBytes)
{
    return QStringLiteral("The file %1 is larger than %2 MiB")
        .arg(QFileInfo(path).fileName())
        .arg(maxBytes >> 20);
}

} // namespace

std::optional<QString> PickedFile::tooLarge(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (info.exists() && info.size() > maxBytes)
        return limitMessage(path, maxBytes);
    return std::nullopt;
}

QByteArray PickedFile::read(const QString& path, qint64 maxBytes)
{
    if (const auto refused = tooLarge(path, maxBytes))
        throw std::runtime_error(refused->toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            (QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString())
                .toStdString());
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw std::runtime_error(limitMessage(path, maxBytes).toStdString());
    return bytes;
}

} // namespace vellumora
