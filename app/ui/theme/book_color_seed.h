#pragma once

#include <QString>

#include <cstdint>

namespace vellumora {

class Book;

// The stable 30-bit hash of a text that generated colours start from (never 0): the same text
// gives the same number on every run and every machine.
std::uint32_t textHash(const QString& text);

// A book's colour seed: its id when it has one other than 0, else the hash of its ISBN, else
// the hash of its title, "|" and its author.
std::int64_t bookColorSeed(const Book& book);

} // namespace vellumora
