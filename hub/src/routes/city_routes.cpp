#include "hub/routes/city_routes.h"

#include "base/http_front/guarded_server.h"
#include "hub/http/http_support.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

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
    server.Get(kCityFilePath,
               [dir = std::move(citiesDir)](const httplib::Request& req, httplib::Response& res) {
                   const std::string code = req.matches[1];
                   std::error_code error;
                   const auto path = std::filesystem::path(dir) / (code + ".json.gz");
                   const auto size = std::filesystem::file_size(path, error);
                   if (dir.empty() || error || !std::filesystem::is_regular_file(path, error) ||
                       size > kMaxCityFileBytes) {
                       sendError(res, 404, "city_file_not_found", "no city file for " + code);
                       return;
                   }
                   auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
                   if (!*in) {
                       sendError(res, 500, "internal", "cannot read the city file");
                       return;
                   }
                   // Sent as stored, a part at a time as the reader takes it: the file is already
                   // compressed, so the answer is not encoded again. A file that changes length
                   // meanwhile cuts the answer.
                   res.status = 200;
                   res.set_header("Cache-Control", "public, max-age=86400");
                   http_front::GuardedServer::streamAnswer(
                       res, "application/gzip",
                       [in](std::string& piece) {
                           piece.resize(http_front::GuardedServer::kAnswerPiece);
                           in->read(piece.data(), static_cast<std::streamsize>(piece.size()));
                           piece.resize(static_cast<std::size_t>(in->gcount()));
                           if (in->bad())
                               throw std::runtime_error("cannot read the city file");
                           return !in->eof();
                       },
                       static_cast<std::size_t>(size));
               });
}

} // namespace vellumora::hub
