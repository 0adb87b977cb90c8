#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace vellumora {

// The text conversions of the edit form.
namespace EditBookValues {

// The author text split at each comma (blanks after it dropped), without empty names.
QStringList splitAuthors(const QString& author);
// A stored date as the form keeps it: YYYY-MM-DD, the empty text for none.
QString dateText(const std::optional<QDateTime>& stored);
// "2024-03-05" shows as "05/03/2024"; a text that is no date is shown unchanged.
QString displayDate(const QString& text);
// The picker's range and its first date (the stored one, or today when it is empty or no date).
QDate earliestDate();
QDate pickerStart(const QString& text, const QDate& today);
// The date field's text as the catalogue stores it (local midnight, ISO text without zone);
// null for an empty field. Throws for a text that is no date.
nlohmann::ordered_json storedDate(const QString& text);
// A price as the field shows it: 12.5, and 12.0 for a whole number.
QString priceText(double price);
// The price field read with a comma or a point as decimal separator; null for an empty field.
// Throws for anything else ("1,234.5" included: the grouping comma would change the number).
nlohmann::ordered_json parsePrice(const QString& text);
// A whole number as stored; null for anything else.
nlohmann::ordered_json wholeNumber(const QString& text);
// A text or number of a look-up answer as the fields show it; the empty text when absent.
QString jsonText(const nlohmann::ordered_json& map, const char* key);

} // namespace EditBookValues

} // namespace vellumora
