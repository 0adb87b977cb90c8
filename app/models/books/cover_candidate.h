#pragma once

#include <QString>

namespace vellumora {

// One cover image found online for a book, with the catalogue it came from.
class CoverCandidate
{
public:
    CoverCandidate(QString coverUrl, QString source)
        : coverUrl_(std::move(coverUrl)), source_(std::move(source))
    {
    }

    const QString& coverUrl() const { return coverUrl_; }
    const QString& source() const { return source_; }

private:
    QString coverUrl_;
    QString source_;
};

} // namespace vellumora
