#pragma once

#include "protocol/codec.h"

#include <QByteArray>
#include <QString>

#include <sodium.h>

namespace vellumora {

// Zero-fills a secret's bytes in place and empties the buffer.
inline void wipeBytes(protocol::Bytes& bytes)
{
    if (!bytes.empty())
        sodium_memzero(bytes.data(), bytes.size());
    bytes.clear();
}

// The same for the transient copies of a secret: its UTF-8 and the text it came from. Only a
// text that owns its characters is overwritten: a shared or static buffer (a literal in
// read-only memory) belongs to someone else.
inline void wipeUtf8(QByteArray& utf8)
{
    if (!utf8.isEmpty() && utf8.isDetached())
        sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    utf8.clear();
}

inline void wipeText(QString& text)
{
    if (!text.isEmpty() && text.isDetached())
        sodium_memzero(const_cast<QChar*>(text.constData()),
                       static_cast<std::size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

// The UTF-8 of a secret text in a fresh buffer; the intermediate copy is wiped.
inline protocol::Bytes secretBytes(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    protocol::Bytes bytes(utf8.begin(), utf8.end());
    wipeUtf8(utf8);
    return bytes;
}

} // namespace vellumora
