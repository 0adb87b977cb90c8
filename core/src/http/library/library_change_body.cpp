/*
 * Turns a request body into a store::LibraryChange for the routes that set up or configure the
 * library. A field the body does not give stays unset in the change, and the first bad value
 * throws, so a caller gets a complete change or none.
 */
#include "core/http/library/library_change_body.h"

#include <cmath>

namespace vellumora::core::http {

namespace {

// Both ends of the range are allowed: with a limit of 90, -90 passes and 90.5 is refused. An unset
// value is returned unset.
std::optional<double> coordinate(const RequestBody& body, const char* key, double limit)
{
    const auto value = body.number(key);
    if (value && !(std::isfinite(*value) && std::fabs(*value) <= limit))
        throw HttpFailure::badRequest(std::string("\"") + key + "\" must lie between -" +
                                      std::to_string(static_cast<int>(limit)) + " and " +
                                      std::to_string(static_cast<int>(limit)));
    return value;
}

} // namespace

store::LibraryChange libraryChange(const RequestBody& body, const char* nameKey,
                                   const char* descriptionKey)
{
    store::LibraryChange change;
    change.name = body.text(nameKey);
    // This only tests the name: " Home " passes and keeps its spaces, while "" and " \t" are
    // refused.
    if (change.name && change.name->find_first_not_of(" \t\r\n") == std::string::npos)
        throw HttpFailure::badRequest(std::string("\"") + nameKey + "\" must not be blank");
    change.description = body.text(descriptionKey);
    change.profileType = body.text("profile_type");
    if (change.profileType && change.profileType->empty())
        throw HttpFailure::badRequest("\"profile_type\" must not be empty");
    change.latitude = coordinate(body, "latitude", 90);
    change.longitude = coordinate(body, "longitude", 180);
    return change;
}

} // namespace vellumora::core::http
