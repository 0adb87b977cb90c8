/*
 * Picks one line of region text for a city, trying the subregion first, then the region.
 */
#include "models/network/city_record.h"

namespace vellumora {

namespace {

QString withCode(const QString& name, const QString& code)
{
    return code.isEmpty() ? name : name + QStringLiteral(" (") + code + QLatin1Char(')');
}

} // namespace

std::optional<QString> CityRecord::subtitle() const
{
    // A subregion code without a subregion name is passed over.
    if (!subregionName.isEmpty())
        return withCode(subregionName, subregionCode);
    if (!regionName.isEmpty())
        return withCode(regionName, regionCode);
    if (!regionCode.isEmpty())
        return regionCode;
    return std::nullopt;
}

} // namespace vellumora
