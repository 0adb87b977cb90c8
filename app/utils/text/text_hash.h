#pragma once

#include <QString>

#include <cstdint>

namespace vellumora {

// The stable 30-bit hash of a text that generated colours start from (never 0): the same text
// gives the same number on every run and every machine.
std::uint32_t textHash(const QString& text);

} // namespace vellumora
