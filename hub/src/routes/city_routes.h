#pragma once

#include <httplib.h>

#include <string>

namespace vellumora::hub {

// The city files, one per country, as the folder holds them: "/static/cities/FR.json.gz" answers
// the bytes of "<folder>/FR.json.gz". Without a folder every country is unknown (404).
void installCityRoutes(httplib::Server& server, std::string citiesDir);

} // namespace vellumora::hub
