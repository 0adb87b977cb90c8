#pragma once

#include "models/books/copy.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace vellumora {

// The copies of the catalogue's books. Copy maps carry the snake_case keys of the copy JSON form.
class CopyRepository
{
public:
    virtual ~CopyRepository() = default;

    // Empty when the answer holds no list of copies.
    virtual QCoro::Task<QList<Copy>> getBookCopies(std::int64_t bookId) = 0;
    virtual QCoro::Task<Copy> createCopy(nlohmann::ordered_json copy) = 0;
    virtual QCoro::Task<Copy> updateCopy(std::int64_t copyId, nlohmann::ordered_json copy) = 0;
    virtual QCoro::Task<void> deleteCopy(std::int64_t copyId) = 0;
};

} // namespace vellumora
