/*
 * Checks how a stored cover text, together with an ISBN or a peer's book id, becomes the address
 * to load, or no address at all. The table rows hold C strings that text() turns into optionals,
 * so nullptr stands for an absent value and "" for one that is present but empty. The Open Library
 * base address is static state shared by the whole process: the local cases expect the default,
 * and the last test changes it and puts it back.
 */
#include "utils/covers/cover_url_resolver.h"

#include <gtest/gtest.h>

using vellumora::CoverUrlResolver;

namespace {

const QString kOl = QStringLiteral("https://covers.openlibrary.org");

std::optional<QString> text(const char* s)
{
    // QString::fromUtf8 on a null pointer would yield a null QString inside a filled optional, so
    // absence needs its own branch.
    return s ? std::optional(QString::fromUtf8(s)) : std::nullopt;
}

TEST(CoverUrlResolver, LocalCoverFallsBackToOpenLibraryByIsbn)
{
    // A non-empty stored text wins even when an ISBN is there. The ISBN enters the path as given,
    // hyphens and blanks included: "978 2" with large set ends in "978 2-L.jpg", without it in
    // "-M.jpg". An empty ISBN counts as none.
    const struct
    {
        const char* stored;
        const char* isbn;
        bool large;
        std::optional<QString> expected;
    } cases[] = {
        {"https://x/c.jpg", "123", false, QStringLiteral("https://x/c.jpg")},
        {"/api/books/1/cover", nullptr, false, QStringLiteral("/api/books/1/cover")},
        {" ", "123", false, QStringLiteral(" ")}, // not trimmed: a blank is a stored cover
        {"", "978-2-07", false, kOl + "/b/isbn/978-2-07-M.jpg?default=false"},
        {nullptr, "978 2", true, kOl + "/b/isbn/978 2-L.jpg?default=false"},
        {"", "", false, std::nullopt},
        {nullptr, nullptr, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "<none>") + " / " +
                     (c.isbn ? c.isbn : "<none>"));
        EXPECT_EQ(CoverUrlResolver::resolveForLocal(text(c.stored), text(c.isbn), c.large),
                  c.expected);
    }
}

TEST(CoverUrlResolver, PeerCoverGoesThroughTheLocalProxyOnlyForApiPaths)
{
    // An API path needs the book id, since the proxy address is built from the peer's address and
    // that id, not from the stored path. Relative and drive paths give none, while a public web
    // address passes unchanged.
    const struct
    {
        std::optional<std::int64_t> id;
        const char* stored;
        const char* peer;
        std::optional<QString> expected;
    } cases[] = {
        {7, "/api/books/7/cover", "http://192.168.1.5:8000",
         QStringLiteral(
             "/api/peers/cover-proxy?peer_url=http%3A%2F%2F192.168.1.5%3A8000&book_id=7")},
        // Query-component encoding: a blank becomes "+", a literal "%20" stays distinguishable.
        {12, "/api/x", "http://h/a b%20c?d=e&f",
         QStringLiteral("/api/peers/cover-proxy?peer_url=http%3A%2F%2Fh%2Fa+b%2520c%3Fd%3De%26f"
                        "&book_id=12")},
        {std::nullopt, "/api/books/7/cover", "http://h:8000", std::nullopt},
        {7, "covers/7.jpg", "http://h:8000", std::nullopt},
        {7, "C:\\covers\\7.jpg", "http://h:8000", std::nullopt},
        {7, "https://cdn/x.jpg", "http://h:8000", QStringLiteral("https://cdn/x.jpg")},
        // An address into this machine's network is no cover of a peer's.
        {7, "http://127.0.0.1:8000/api/export", "http://h:8000", std::nullopt},
        {7, "http://192.168.1.1/reboot", "http://h:8000", std::nullopt},
        {7, "", "http://h:8000", std::nullopt},
        {7, nullptr, "http://h:8000", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "<none>");
        EXPECT_EQ(CoverUrlResolver::resolveForPeer(c.id, text(c.stored), QString::fromUtf8(c.peer)),
                  c.expected);
    }
}

TEST(CoverUrlResolver, OnlyHttpAndHttpsAreServableRemotely)
{
    EXPECT_TRUE(CoverUrlResolver::isServableRemotely(QStringLiteral("http://a")));
    EXPECT_TRUE(CoverUrlResolver::isServableRemotely(QStringLiteral("https://a")));
    // The scheme is compared with case, so capitals are refused.
    EXPECT_FALSE(CoverUrlResolver::isServableRemotely(QStringLiteral("HTTPS://a")));
    EXPECT_FALSE(CoverUrlResolver::isServableRemotely(QStringLiteral("/api/books/1/cover")));
    EXPECT_FALSE(CoverUrlResolver::isServableRemotely(QStringLiteral("file:///c.jpg")));
}

TEST(CoverUrlResolver, OpenLibraryAddressIsASetting)
{
    // Both trailing slashes must go, or the joined path would hold "covers///b/isbn".
    CoverUrlResolver::setOpenLibraryCoversBaseUrl(QStringLiteral("http://127.0.0.1:9/covers//"));
    const auto url = CoverUrlResolver::resolveForLocal(std::nullopt, QStringLiteral("1"));
    // Restored before the expectations so that tests comparing with kOl do not depend on run
    // order.
    CoverUrlResolver::setOpenLibraryCoversBaseUrl(
        QString::fromLatin1(CoverUrlResolver::kDefaultOpenLibraryCoversBaseUrl));
    EXPECT_EQ(url, QStringLiteral("http://127.0.0.1:9/covers/b/isbn/1-M.jpg?default=false"));
    EXPECT_EQ(CoverUrlResolver::openLibraryCoversBaseUrl(), kOl);
}

} // namespace
