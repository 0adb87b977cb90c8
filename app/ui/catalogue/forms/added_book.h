#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace vellumora {

// The page of the book an add form closed with: its id gives "/books/<id>"; true (a book added
// through the online search) and nothing (left without saving) give none. The form never opens
// that page itself: whoever opened the form does, once.
inline std::optional<QString> addedBookPage(const QVariant& result)
{
    switch (result.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("/books/") + QString::number(result.toLongLong());
    default:
        return std::nullopt;
    }
}

} // namespace vellumora
