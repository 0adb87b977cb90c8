#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <httplib.h>

#include <chrono>
#include <thread>

namespace vellumora::testing {

// Starts `server` on a loopback port, listening in `thread`, and points every outside catalogue
// of the core at it: Open Library under "/ol" (covers "/covers"), Google Books "/gb", Inventaire
// "/inv" and the BnF "/bnf". The core reads these addresses at each look-up. Returns the server's
// base address.
inline QByteArray serveOutsideCatalogues(httplib::Server& server, std::thread& thread)
{
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(port);
    qputenv("VELLUMORA_OPENLIBRARY_URL", base + "/ol");
    qputenv("VELLUMORA_OPENLIBRARY_COVERS_URL", base + "/covers");
    qputenv("VELLUMORA_GOOGLE_BOOKS_URL", base + "/gb");
    qputenv("VELLUMORA_INVENTAIRE_URL", base + "/inv");
    qputenv("VELLUMORA_BNF_URL", base + "/bnf");
    return base;
}

} // namespace vellumora::testing
