#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vellumora {

// A file the user picked, read only when it is within the bound of what it is for: its size is
// looked at first, so that a file far beyond it is refused with the limit named and never read,
// and no more than the bound is read of a file that grew meanwhile.
struct PickedFile
{
    // A catalogue restored from its JSON: the most the core's local server takes in one body.
    static constexpr qint64 kMaxCatalogueJsonBytes = qint64(256) << 20;
    // A picture made a cover: a camera's largest photos, with room.
    static constexpr qint64 kMaxCoverImageBytes = qint64(50) << 20;

    // Room a JSON parser that reads ahead in blocks needs allocated past the end of what it reads.
    static constexpr qsizetype kParserReadAhead = 64;

    // "The file <name> is larger than <limit> MiB"; none when it fits.
    static std::optional<QString> tooLarge(const QString& path, qint64 maxBytes);
    // The whole file; throws std::runtime_error with the text above, or why it cannot be read.
    // With `roomAfter` bytes allocated past its end (not part of it), so that a parser can read
    // it where it is.
    static QByteArray read(const QString& path, qint64 maxBytes, qsizetype roomAfter = 0);
};

} // namespace vellumora
