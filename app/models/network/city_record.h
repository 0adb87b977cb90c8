#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// One city of the hub's city data, as a row of its country's file describes it.
struct CityRecord
{
    std::int64_t id = 0;
    // Upper-case two-letter code of the file the city came from.
    QString countryCode;
    QString name;
    QString regionCode;
    QString regionName;
    QString subregionCode;
    QString subregionName;
    // The name folded for searching (see foldCityText), computed once when the file is read.
    QString foldedName;

    // The line shown under the name: the finest region that has a name, with its code in
    // brackets, else the bare region code; none when the row carries no region text.
    std::optional<QString> subtitle() const;

    bool operator==(const CityRecord&) const = default;
};

} // namespace vellumora
