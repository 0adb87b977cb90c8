#pragma once

#include "models/network/city_record.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <vector>

namespace vellumora {

// A city file that cannot be read: not JSON, not an array, or a row with a value of the wrong
// kind where one is read.
class CityFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// True for exactly two upper-case ASCII letters.
bool isIso2CountryCode(const QString& code);

// Lower-cases the text and folds the accented Latin letters to their base letter, one UTF-16 unit
// for one (æ gives "a", œ gives "o"); other letters stay as they are.
QString foldCityText(const QString& text);

// Reads a country's city file: a JSON array of rows, each [id, name, region code, region name,
// subregion code, subregion name, number, number] (8 or more elements) or [id, name, region code,
// number, number] (5 to 7). Elements that are not arrays, or shorter rows, are skipped. Throws
// CityFileError. Meant for a worker thread: it touches no shared state.
std::vector<CityRecord> parseCityFile(const QString& countryCode, const QByteArray& json);

// Inflates gzip data. None when it is not valid gzip or would inflate beyond `maxBytes`.
std::optional<QByteArray> gunzip(const QByteArray& data, qsizetype maxBytes);

// True when the data starts with the gzip signature.
bool looksGzipped(const QByteArray& data);

} // namespace vellumora
