#pragma once

// What this installation keeps of its relations with the libraries it is connected to (other
// installations reached on the network or through the hub, not this library's own devices): the
// peers with their keys and trust, the copies of their catalogues and profiles, the requests,
// offers and loans exchanged with them, the messages that wait to reach them, the own relay
// mailbox and what was taken from it. They record what the other side was told and has seen, so
// a restore or a rollback carries them from the live library while the identity stays
// (devices/sync/link_level.h owns when).

#include <SQLiteCpp/Database.h>

#include <string>
#include <vector>

namespace vellumora::core::peers {

class PeerLinkRows
{
public:
    // The tables of those relations, parents first.
    static const std::vector<std::string>& tables();

    // After tables() were carried from `live` into main, whose catalogue is an earlier one (an
    // archive's, a rollback point's): the catalogue rows those relations name are made what the
    // other libraries were told — the loans to them and the copies they lent, with their books
    // and contacts, as the live library holds them (a borrowed copy handed back since leaves) —
    // and the catalogue journal moves past every cursor a peer holds, so that each fetches the
    // whole catalogue again instead of missing what the restore took back.
    static void alignCatalogue(SQLite::Database& db, const std::string& live);
};

} // namespace vellumora::core::peers
