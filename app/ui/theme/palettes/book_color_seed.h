#pragma once

#include "utils/text/text_hash.h"

#include <QString>

#include <cstdint>

namespace vellumora {

class Book;

// A book's colour seed: its id when it has one other than 0, else the hash of its ISBN, else
// the hash of its title, "|" and its author.
std::int64_t bookColorSeed(const Book& book);

} // namespace vellumora
