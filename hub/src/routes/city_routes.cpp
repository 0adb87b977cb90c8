#include "hub/routes/city_routes.h"

#include "hub/http/http_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vellumora::hub {

namespace {

// The code is matched by the route as two upper-case letters, so it can only name a file directly
// inside the folder.
const std::string kCityFilePath = "/static/cities/([A-Z]{2})\\.json\\.gz";

// City files are a few megabytes at most; a larger file in the folder is not served.
constexpr std::uintmax_t kMaxCityFileBytes = 32 * 1024 * 1024;

} // namespace

void installCityRoutes(httplib::Server& server, std::string citiesDir)
{
    server.Get(kCityFilePath, [dir = std::move(citiesDir)](const httplib::Request& req,
                                                           httplib::Response& res) {
        const std::string code = req.matches[1];
        std::error_code error;
        const auto path = std::filesystem::path(dir) / (code + ".json.gz");
        const auto size = std::filesystem::file_size(path, error);
        if (dir.empty() || error || !std::filesystem::is_regular_file(path, error) ||
            size > kMaxCityFileBytes) {
            sendError(res, 404, "city_file_not_found", "no city file for " + code);
            return;
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            sendError(res, 500, "internal", "cannot read the city file");
            return;
        }
        // Sent as stored: the file is already compressed, so the answer is not encoded again.
        res.status = 200;
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(std::move(bytes), "application/gzip");
    });
}

} // namespace vellumora::hub
