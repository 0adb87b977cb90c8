/*
 * Reads a whole file into memory under a byte limit that is checked twice: on the reported size
 * before opening, and on the bytes that really arrived. Either reading path asks for at most one
 * byte more than the limit, so an oversized file shows itself without being read to its end.
 */
#include "utils/files/picked_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace vellumora {

namespace {

QString limitMessage(const QString& path, qint64 maxBytes)
{
    // The shift turns bytes into whole MiB, rounding down.
    return QStringLiteral("The file %1 is larger than %2 MiB")
        .arg(QFileInfo(path).fileName())
        .arg(maxBytes >> 20);
}

} // namespace

std::optional<QString> PickedFile::tooLarge(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    // A missing file is not too large; read() then fails on opening it and reports that reason.
    if (info.exists() && info.size() > maxBytes)
        return limitMessage(path, maxBytes);
    return std::nullopt;
}

QByteArray PickedFile::read(const QString& path, qint64 maxBytes, qsizetype roomAfter)
{
    if (const auto refused = tooLarge(path, maxBytes))
        throw std::runtime_error(refused->toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            (QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString())
                .toStdString());
    QByteArray bytes;
    if (roomAfter > 0) {
        // Read into a buffer of the file's size and the room, a byte more to see a file that grew
        // past the bound; grown as it fills for a file whose size is not known before (a pipe).
        const qint64 limit = maxBytes + 1;
        // The extra byte lets a file of 1000 bytes end without growing: 1000 of 1001 are filled,
        // then a read returns 0. A reported size of 0 starts at 1 and doubles up to `limit`.
        qint64 capacity = std::min(file.size(), maxBytes) + 1;
        qint64 got = 0;
        while (got < limit) {
            if (got == capacity)
                capacity = std::min(limit, capacity * 2);
            // Reserved again at each growth, before the resize, so the room behind the data is
            // part of the same allocation.
            bytes.reserve(static_cast<qsizetype>(capacity) + roomAfter);
            bytes.resize(static_cast<qsizetype>(capacity));
            const qint64 n = file.read(bytes.data() + got, capacity - got);
            if (n < 0)
                throw std::runtime_error((QStringLiteral("Cannot read ") + path +
                                          QStringLiteral(": ") + file.errorString())
                                             .toStdString());
            if (n == 0)
                break;
            got += n;
        }
        bytes.resize(static_cast<qsizetype>(got));
    } else {
        bytes = file.read(maxBytes + 1);
    }
    if (bytes.size() > maxBytes)
        throw std::runtime_error(limitMessage(path, maxBytes).toStdString());
    return bytes;
}

} // namespace vellumora
