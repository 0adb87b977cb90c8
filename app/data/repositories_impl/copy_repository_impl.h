#pragma once

#include "data/repositories/copy_repository.h"

namespace vellumora {

class ApiService;

// The copies over the application's ApiService, in either of its modes. Holds nothing else.
class CopyRepositoryImpl : public CopyRepository
{
public:
    // `api` must outlive the repository.
    explicit CopyRepositoryImpl(ApiService& api) : api_(api) {}

    // The list under "copies", or a bare list; empty for any other answer.
    QCoro::Task<QList<Copy>> getBookCopies(std::int64_t bookId) override;
    // Accepts 201 and 200; the copy is the answer's "copy" object, or the answer itself.
    QCoro::Task<Copy> createCopy(nlohmann::ordered_json copy) override;
    // Accepts 200; read as createCopy reads its answer.
    QCoro::Task<Copy> updateCopy(std::int64_t copyId, nlohmann::ordered_json copy) override;
    QCoro::Task<void> deleteCopy(std::int64_t copyId) override;

private:
    ApiService& api_;
};

} // namespace vellumora
