#pragma once

// Texts kept in memory as raw deflate blocks at the fastest level (the peer catalogue cache's book
// groups, a long list's summaries): packed once, read back a block at a time.

#include <QByteArray>

#include <cstddef>
#include <string>
#include <string_view>

namespace vellumora {

// `text` deflated; throws std::runtime_error when zlib fails.
QByteArray deflateText(std::string_view text);

// Inflates `packed`, which holds exactly `size` bytes of text, into `out` (its capacity reused);
// throws std::runtime_error when it does not.
void inflateTextInto(const QByteArray& packed, std::size_t size, std::string& out);

} // namespace vellumora
