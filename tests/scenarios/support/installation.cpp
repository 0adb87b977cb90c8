/*
 * Runs one core for a scenario, as a child program or through the in-process callbacks, and talks
 * to its local HTTP API. The constructor and both restarts go through start(), which creates the
 * database if asked, launches the core, learns its local port, and then uses that API for the
 * first-run set-up, the peer listener and the relay. Folder, UUID and listener port outlast a
 * restart, while the local port is learnt anew. PortClaim keeps other scenario programs off the
 * listener port.
 */
#include "support/installation.h"

#include "support/build_tree.h"

#include <httplib.h>
#include <sqlite3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vellumora::scenarios {

namespace {

// "Library A" → "library-a": the identity's library UUID, readable in logs.
std::string uuidFor(const std::string& name)
{
    // Names that differ only in case, or in a space against a dash, give the same id.
    std::string id;
    for (const char c : name)
        id.push_back(c == ' ' ? '-'
                              : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return id;
}

void require(const Reply& reply, const std::string& what)
{
    // Integer division keeps the hundreds: 204 gives 2 and passes, 404 gives 4 and throws, as does
    // the 0 of a call without an answer.
    if (reply.status / 100 != 2)
        throw std::runtime_error(what + " failed (" + std::to_string(reply.status) +
                                 "): " + reply.body.dump());
}

// Runs the SQL text of `dump` into the new database file `file`.
void writeLibrary(const std::filesystem::path& file, const std::filesystem::path& dump)
{
    std::ifstream in(dump);
    std::stringstream sql;
    sql << in.rdbuf();
    // Empty text is refused too, since SQLite would run it without error and leave an empty
    // library.
    if (!in || sql.str().empty())
        throw std::runtime_error("no library SQL at " + dump.string());
    sqlite3* db = nullptr;
    char* error = nullptr;
    const bool written = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
                         sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    // The message is copied before the free and the close end its source. A failed open can still
    // leave a handle, so db is asked for the reason and closed in that case too.
    const std::string why = error ? error : (db ? sqlite3_errmsg(db) : "no database");
    sqlite3_free(error);
    sqlite3_close(db);
    if (!written)
        throw std::runtime_error("writing the library from " + dump.string() + ": " + why);
}

// Tests by binding and closing again. A failed socket, an address that is not IPv4 text and a
// taken port all answer false.
bool freeOn(const std::string& address, std::uint16_t port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    const bool free = probe >= 0 && ::inet_pton(AF_INET, address.c_str(), &where.sin_addr) == 1 &&
                      ::bind(probe, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    if (probe >= 0)
        ::close(probe);
    return free;
}

} // namespace

// Scenario programs run side by side, each with libraries on 127.0.0.2, .3 …, and a library
// keeps its listener's port across restarts. A port the kernel handed out (port 0) goes back
// to its pool while the core is stopped, and another program's library may get it then; so
// each listener's first port comes from below the kernel's pool, claimed with a lock file
// that the other programs skip while this installation lives.
PortClaim::PortClaim(const std::string& address)
{
    const auto folder = std::filesystem::temp_directory_path() / "vellumora-scenario-ports";
    std::filesystem::create_directories(folder);
    constexpr int kFirst = 20000, kCount = 12000;
    // Spreads the programs over ports 20000 to 31999: process 1000 starts at 21000 and process
    // 1001 at 21037. The modulo below wraps from 31999 to 20000, so each port is tried at most
    // once.
    const int start = static_cast<int>(::getpid() * 37 % kCount);
    for (int i = 0; i < kCount; ++i) {
        const auto candidate = static_cast<std::uint16_t>(kFirst + (start + i) % kCount);
        const auto lock = folder / (address + "-" + std::to_string(candidate));
        // O_CLOEXEC keeps the descriptor out of programs started later; an inherited copy would
        // hold the lock after the claim has ended.
        const int fd = ::open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0)
            continue;
        // The lock is taken before the trial bind, so two claims never test the same port
        // together. The descriptor stays open on success, because the lock lasts only as long as
        // it does.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && freeOn(address, candidate)) {
            fd_ = fd;
            port_ = candidate;
            return;
        }
        ::close(fd);
    }
    throw std::runtime_error("no free listener port on " + address);
}

PortClaim::~PortClaim()
{
    // Closing releases the lock; the file itself stays for later claims.
    if (fd_ >= 0)
        ::close(fd_);
}

// The UUID is made from the member name_, which is declared first and so already holds the moved
// name.
Installation::Installation(std::string name, const ScenarioHub& hub, InstallationOptions options)
    : name_(std::move(name)), libraryUuid_(uuidFor(name_)), hub_(hub), options_(std::move(options))
{
    start();
}

Installation::~Installation()
{
    if (options_.inProcess && options_.inProcess->stop)
        options_.inProcess->stop();
}

void Installation::start()
{
    // Only a missing file is filled from the dump, so a restart keeps what the library has gained
    // since.
    if (options_.librarySql && !std::filesystem::exists(databaseFile()))
        writeLibrary(databaseFile(), *options_.librarySql);
    if (options_.inProcess) {
        port_ = options_.inProcess->start(*this, hub_);
    } else {
        // A copy, in which the two entries set below replace any the options give under the same
        // names.
        auto environment = options_.environment;
        environment["VELLUMORA_ALLOW_LOOPBACK_PEERS"] = "1";
        environment["SSL_CERT_FILE"] = hub_.certificate().string();
        process_ = std::make_unique<ScenarioProcess>(
            testing::buildDir() / "bin" / "vellumora-core",
            std::vector<std::string>{"--db", databaseFile().string(), "--port", "0", "--print-port",
                                     "--library-uuid", libraryUuid(), "--hub-url", hub_.url(),
                                     "--library-name", name_},
            environment, folder_.path() / "core.log");
        const auto line = process_->waitForLine(
            [](const std::string& text) { return text.rfind("port=", 0) == 0; });
        // Cuts the five characters of the prefix: "port=41234" gives 41234.
        port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
    }
    // Marked done only after success, so restarts skip a set-up that worked.
    if (options_.setUp && !setUp_) {
        require(post("/api/setup", {{"library_name", name_}}), "the set-up of " + name_);
        setUp_ = true;
    }
    if (options_.address) {
        // The first start asks for the claimed port and stores the one the core answers, which
        // later starts ask for again. After restartOnAnyPort() the claim exists but the port is 0,
        // so 0 is sent and the core's choice is stored.
        if (!listenerClaim_) {
            listenerClaim_ = std::make_unique<PortClaim>(*options_.address);
            if (listenerPort_ == 0)
                listenerPort_ = listenerClaim_->port();
        }
        const auto listener = post("/api/devices/listener",
                                   {{"address", *options_.address}, {"port", listenerPort_}});
        require(listener, "the peer listener of " + name_);
        listenerPort_ = listener.body["port"].get<std::uint16_t>();
    }
    if (options_.relay)
        require(post("/api/peers/relay/setup", {{"relay_url", hub_.url()}}),
                "the relay mailbox of " + name_);
}

Reply Installation::call(const std::string& method, const std::string& path, const Json& body,
                         std::chrono::milliseconds timeout) const
{
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(timeout);
    httplib::Request request;
    request.method = method;
    request.path = path;
    if (!body.is_null()) {
        request.body = body.dump();
        request.set_header("Content-Type", "application/json");
    }
    const auto result = client.send(request);
    Reply reply;
    // No answer leaves status 0 and a null body for the caller to judge.
    if (!result)
        return reply;
    reply.status = result->status;
    // Parsing without exceptions marks text that is not JSON as discarded; the raw text then
    // becomes the body, so a plain error message stays readable.
    reply.body = Json::parse(result->body, nullptr, false);
    if (reply.body.is_discarded())
        reply.body = result->body;
    return reply;
}

std::string Installation::url() const
{
    if (!options_.address)
        return {};
    return "http://" + *options_.address + ":" + std::to_string(listenerPort_);
}

Json Installation::config() const
{
    const auto reply = get("/api/config");
    require(reply, "the configuration of " + name_);
    return reply.body;
}

void Installation::setModules(const std::vector<std::string>& modules) const
{
    require(put("/api/profile", {{"enabled_modules", modules}}), "the module list of " + name_);
}

void Installation::crash()
{
    // Needs a core program, as process_ is null with an in-process core.
    process_->kill();
}

void Installation::stop()
{
    // Does nothing once the program has ended, so restart() also works after crash().
    if (process_ && process_->running())
        process_->stop();
}

void Installation::restart()
{
    stop();
    start();
}

void Installation::restartOnAnyPort()
{
    stop();
    listenerPort_ = 0;
    start();
}

bool Installation::running() const
{
    return process_ && process_->running();
}

std::string Installation::log() const
{
    std::ifstream file(folder_.path() / "core.log");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace vellumora::scenarios
