#pragma once

#include <QString>

namespace vellumora {

// Where a stored cover address is shown from.
//  - empty: nothing to load;
//  - a path beginning with "/api": a path on this installation's local server, joined to the API
//    client's base address (exactly one "/" between them), or to the server's loopback address
//    when the client is in bridge mode;
//  - "http…": a network address, loaded through a disk cache;
//  - anything else is a file path: shown only when it names a file inside the covers folder of
//    the application (a path elsewhere, with "..", or a UNC path is refused).
struct CoverSource
{
    enum class Kind { None, File, Network, Refused };

    Kind kind = Kind::None;
    QString address; // the file path or the full network address

    static CoverSource resolve(const QString& coverUrl, const QString& apiBaseUrl,
                               int localServerPort);

    // <application data folder>/covers, or the folder set for tests.
    static QString coversFolder();
    static void setCoversFolder(const QString& folder);

    // True only for a file path that stays inside the covers folder: absolute, no ".." part, not
    // a UNC or network path, and (when it exists) not a link leading out of the folder.
    static bool isInsideCoversFolder(const QString& path);
    // What imports and sync may keep as a book's cover: http(s) addresses and our own covers.
    static bool isKeepableCoverAddress(const QString& coverUrl);
};

} // namespace vellumora
