#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellumora {

// A text that the strict date reading refuses.
class DateFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one place where date-time texts are read and written.
//
// Reading accepts an ISO 8601 date with an optional time and zone: a year of four to six digits
// with an optional sign, two-digit month and day (hyphens optional), then optionally "T" or a blank
// and hh[[:]mm[[:]ss[(.|,)fraction]]], then optionally (after an optional blank) "Z" or ±hh[[:]mm].
// A text with a zone is that instant, held as UTC; a text without one is local time. Values out
// of range (month 13, 30 February, hour 25) are no date.
//
// Writing gives the extended form with milliseconds, "Z" for UTC values and no suffix for local
// ones (values held with another offset or zone are written as their UTC instant).
class DateFormat
{
public:
    static std::optional<QDateTime> parseLenient(std::string_view text);
    static std::optional<QDateTime> parseLenient(QStringView text);

    // The local calendar day of a date text (its own day unless it names a zone); none when the
    // text is no date. Cheap for texts without a zone: no time-zone look-up.
    static std::optional<QDate> localDay(QStringView text);

    // The same grammar, but a text that is no date throws DateFormatError.
    static QDateTime parseStrict(QStringView text);

    static QString format(const QDateTime& value);
    // Appends the same text as format() to `out`, for streaming writers.
    static void appendFormatted(std::string& out, const QDateTime& value);

    // The current local time as format() writes it.
    static QString nowText();
};

} // namespace vellumora
