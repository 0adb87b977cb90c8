#include "base/http_front/connection_state.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>

#include <algorithm>
#include <cstring>

// The shares of what strangers make the server hold: places in the connection table, body bytes
// and answer bytes, per source. When one is spent, the source that holds the most gives way.

namespace vellumora::http_front {

namespace {

constexpr const char* kBusy = "This server holds too many requests at once; try again";
// Small answers (pairing, hello, health) pass a full answer budget by this much.
constexpr std::size_t kSmallAnswers = 4u << 20;

} // namespace

std::string GuardedServer::sourceOf(const std::string& address)
{
    const auto text = address.substr(0, address.find('%'));
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return text;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return address;
    char written[INET6_ADDRSTRLEN] = {};
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], sizeof v4);
        ::inet_ntop(AF_INET, &v4, written, sizeof written);
        return written;
    }
    // One host of IPv6 has a whole /64 to pick its addresses from.
    std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), std::uint8_t{0});
    ::inet_ntop(AF_INET6, &v6, written, sizeof written);
    return std::string(written) + "/64";
}

bool GuardedServer::makeRoom(const std::string& forSource)
{
    const auto victim = roomVictim(forSource);
    if (!victim)
        return false;
    close(victim);
    return true;
}

// The source holding the most connections, when it holds more than the newcomer's, gives up its
// longest idle connection, else its oldest.
GuardedServer::ConnectionPtr GuardedServer::roomVictim(const std::string& forSource)
{
    std::lock_guard lock(mutex_);
    std::size_t newcomer = 0;
    if (const auto it = sources_.find(forSource); !forSource.empty() && it != sources_.end())
        newcomer = it->second.connections;
    const Source* most = nullptr;
    for (const auto& [key, source] : sources_)
        if (!most || source.connections > most->connections)
            most = &source;
    if (!most || most->connections <= newcomer)
        return nullptr;
    ConnectionPtr idle;
    ConnectionPtr oldest;
    for (const auto id : most->ids) {
        const auto it = connections_.find(id);
        if (it == connections_.end())
            continue;
        const auto& c = it->second;
        std::unique_lock own(c->mutex, std::try_to_lock);
        if (!own || c->owned || c->closed)
            continue;
        if (c->phase == Phase::idle && !c->reader.started()) {
            if (!idle || c->readySince < idle->readySince)
                idle = c;
        } else if (!oldest || c->id < oldest->id) {
            oldest = c;
        }
    }
    return takeOver(idle ? idle : oldest);
}

// The connection, other than the asking one, that holds the most body (or answer) bytes, from a
// source that holds more than the asking one's or, in the asking one's source, holding more than
// it. Taken over for the caller, who refuses it. `mutex_` is held.
GuardedServer::ConnectionPtr GuardedServer::heaviest(const Connection& asking, bool body,
                                                     std::size_t askingHolds, bool sameSourceOnly)
{
    const auto held = [body](const Source& s) { return body ? s.body : s.answer; };
    const auto askingSource = sources_.find(asking.source);
    const std::size_t askingTotal = askingSource == sources_.end() ? 0 : held(askingSource->second);
    // The source holding the most first, then its connection holding the most.
    ConnectionPtr victim;
    std::pair<std::size_t, std::size_t> victimHolds{0, 0};
    for (const auto& [id, c] : connections_) {
        if (c.get() == &asking)
            continue;
        const auto holds = body ? c->heldBody : c->heldAnswer;
        if (holds == 0)
            continue;
        const bool same = c->source == asking.source;
        if (sameSourceOnly && !same)
            continue;
        const auto sourceHolds = held(sources_[c->source]);
        if (same ? holds <= askingHolds : sourceHolds <= askingTotal)
            continue;
        const std::pair<std::size_t, std::size_t> key{sourceHolds, holds};
        if (key <= victimHolds)
            continue;
        std::unique_lock own(c->mutex, std::try_to_lock);
        // A body waiting for a bulk thread holds its bytes as much as one still arriving.
        const bool holding = body ? c->phase == Phase::reading || c->phase == Phase::waiting
                                  : c->phase == Phase::answering;
        if (!own || c->owned || c->closed || !holding)
            continue;
        victim = c;
        victimHolds = key;
    }
    return takeOver(victim);
}

bool GuardedServer::reserveBody(Connection& c, std::size_t bytes)
{
    std::vector<ConnectionPtr> victims;
    bool ok = false;
    {
        std::lock_guard lock(mutex_);
        auto& source = sources_[c.source];
        const bool small = c.heldBody + bytes <= limits_.smallBodyBytes &&
                           c.reader.announcedLength().value_or(0) <= limits_.smallBodyBytes;
        const auto budget = limits_.bodyBudget + (small ? limits_.smallBodyBudget : 0);
        const auto share =
            limits_.bodySharePerSource ? limits_.bodySharePerSource : limits_.bodyBudget;
        if (small || source.body + bytes <= share) {
            std::size_t freed = 0;
            while (heldBody_ - freed + bytes > budget) {
                auto victim = heaviest(c, true, c.heldBody + bytes, false);
                if (!victim)
                    break;
                freed += victim->heldBody;
                victims.push_back(std::move(victim));
            }
            ok = heldBody_ - freed + bytes <= budget;
            if (ok) {
                heldBody_ += bytes;
                source.body += bytes;
                c.heldBody += bytes;
            }
        }
    }
    for (const auto& victim : victims) {
        if (ok) {
            refuse(victim, 503, kBusy);
        } else if (victim->phase == Phase::waiting) {
            std::lock_guard own(victim->mutex);
            victim->owned = false;
        } else {
            arm(victim, EPOLLIN | EPOLLRDHUP);
        }
    }
    return ok;
}

// The bytes are counted at once (the answer is made). Past the budget, or the source's share,
// the readers holding the most give way: from any source that holds more than this one's, or
// this one's own that hold more than a small answer. Small answers pass a full budget.
void GuardedServer::reserveAnswer(Connection& c, std::size_t bytes)
{
    std::vector<ConnectionPtr> victims;
    {
        std::lock_guard lock(mutex_);
        auto& source = sources_[c.source];
        heldAnswer_ += bytes;
        source.answer += bytes;
        c.heldAnswer += bytes;
        const auto budget =
            limits_.answerBudget + (c.heldAnswer <= limits_.smallBodyBytes ? kSmallAnswers : 0);
        const auto share =
            limits_.answerSharePerSource ? limits_.answerSharePerSource : limits_.answerBudget;
        std::size_t freed = 0;
        std::size_t freedHere = 0;
        const auto overShare = [&] { return source.answer - freedHere > share; };
        const auto over = [&] { return heldAnswer_ - freed > budget || overShare(); };
        while (over()) {
            auto victim = heaviest(c, false, limits_.smallBodyBytes, overShare());
            if (!victim)
                break;
            freed += victim->heldAnswer;
            if (victim->source == c.source)
                freedHere += victim->heldAnswer;
            victims.push_back(std::move(victim));
        }
    }
    // Their answers' bytes are dropped at once.
    for (const auto& victim : victims)
        close(victim);
}

void GuardedServer::releaseBody(Connection& c)
{
    std::lock_guard lock(mutex_);
    if (c.heldBody == 0)
        return;
    heldBody_ -= c.heldBody;
    if (const auto it = sources_.find(c.source); it != sources_.end())
        it->second.body -= std::min(it->second.body, c.heldBody);
    c.heldBody = 0;
}

// A body whose request succeeded is kept by the allocator for the next one, rather than given
// back to the system: after every catalogue push of 20 MB to the hub, that stalled the process's
// allocations for tens of milliseconds and faulted the same pages in again for the next push. A
// handler that ends with much memory free gives it back itself (a book list import does).
void GuardedServer::dropHeld(Connection& c)
{
    // Only the connection's owner changes what it holds.
    if (c.heldBody >= kTrimAfter)
        trimWanted_ = true;
    releaseBody(c);
    releaseAnswer(c, c.heldAnswer);
}

void GuardedServer::releaseAnswer(Connection& c, std::size_t bytes)
{
    // Only the connection's owner changes what it holds: nothing held, nothing to lock for.
    if (bytes == 0 || c.heldAnswer == 0)
        return;
    std::lock_guard lock(mutex_);
    bytes = std::min(bytes, c.heldAnswer);
    if (bytes == 0)
        return;
    c.heldAnswer -= bytes;
    heldAnswer_ -= bytes;
    if (const auto it = sources_.find(c.source); it != sources_.end())
        it->second.answer -= std::min(it->second.answer, bytes);
    if (bytes >= kTrimAfter)
        trimWanted_ = true;
}

// The head as the handlers will see it, for the server's check before the body is read.
bool GuardedServer::checkHead(const ConnectionPtr& connection)
{
    auto& c = *connection;
    const std::string_view head = c.reader.readHead();
    httplib::Request request;
    std::size_t at = head.find("\r\n");
    const auto line = head.substr(0, at);
    const auto space = line.find(' ');
    const auto lastSpace = line.rfind(' ');
    request.method = std::string(line.substr(0, space));
    request.target = std::string(line.substr(space + 1, lastSpace - space - 1));
    request.path = request.target.substr(0, request.target.find('?'));
    request.version = std::string(line.substr(lastSpace + 1));
    request.remote_addr = c.address;
    request.remote_port = c.port;
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const auto from = at + 2;
        at = head.find("\r\n", from);
        const auto field = head.substr(from, at - from);
        const auto colon = field.find(':');
        if (colon == std::string_view::npos)
            continue;
        auto value = field.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        request.headers.emplace(std::string(field.substr(0, colon)), std::string(value));
    }
    const auto refusal = headCheck_(request);
    if (!refusal)
        return true;
    refuse(connection, refusal->first, refusal->second);
    return false;
}

} // namespace vellumora::http_front
