#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

// Turns a stored cover address into the address to display: for own books (falling back to the
// Open Library cover of the ISBN) and for books listed from a peer installation.
class CoverUrlResolver
{
public:
    static std::optional<QString> resolveForLocal(const std::optional<QString>& storedUrl,
                                                  const std::optional<QString>& isbn,
                                                  bool large = false);

    // A "/api…" path of the peer becomes a path on this installation's own local API that
    // serves the peer's cover; an http(s) address stays when it names a public host (never this
    // machine's own network); a peer's file path has no address here.
    static std::optional<QString> resolveForPeer(std::optional<std::int64_t> bookId,
                                                 const std::optional<QString>& storedUrl,
                                                 const QString& peerUrl);

    static bool isServableRemotely(const QString& url);

    // The Open Library covers service (a setting; trailing slashes are dropped).
    static QString openLibraryCoversBaseUrl();
    static void setOpenLibraryCoversBaseUrl(const QString& baseUrl);

    static constexpr const char* kDefaultOpenLibraryCoversBaseUrl =
        "https://covers.openlibrary.org";
};

} // namespace vellumora
