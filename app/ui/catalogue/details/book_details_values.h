#pragma once

// The maps the book details flows send and ask with. They are built here, in plain functions:
// GCC 12 mishandles braced initializer lists kept in a coroutine's frame.

#include "models/books/book.h"
#include "models/books/copy.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace vellumora::BookDetailsValues {

// {title: the book's title, field: value}: partial updates always carry the title.
nlohmann::ordered_json titled(const QString& title, const char* field,
                              nlohmann::ordered_json value);
nlohmann::ordered_json coverChange(const std::optional<QString>& address);
nlohmann::ordered_json availableCopy(std::int64_t bookId);
nlohmann::ordered_json borrowedCopy(std::int64_t bookId, const QString& lender);

// A sheet or dialog: its title and one list under `listKey`.
QVariantMap sheet(const QString& title, const char* listKey, const QVariantList& list);
QVariantMap entry(const QVariant& value, const QString& label);
QVariantMap dateRange(QDate first, QDate last, QDate initial);
QVariantMap confirmation(const QString& title, const QString& message, const QString& confirm,
                         const QString& cancel);
QVariantMap single(const char* key, const QVariant& value);
// The sale form's arguments: the copy to sell and its book.
QVariantMap sale(const Copy& copy, const Book& book);
// A loan of `copyId` to `contactId` from `loanDate` to `dueDate` (year-month-day texts).
nlohmann::ordered_json newLoan(std::int64_t copyId, std::int64_t contactId, const QString& loanDate,
                               const QString& dueDate);

} // namespace vellumora::BookDetailsValues
