#pragma once

// One installation of the product as a user would have it: its own headless core process
// (bin/vellumora-core) with its own database and identity, its local API on 127.0.0.1, and its
// peer listener (what other libraries reach) on a loopback address of its own (127.0.0.2, .3, …).

#include "support/scenario_hub.h"
#include "support/scenario_process.h"
#include "support/scratch_folder.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellumora::scenarios {

using Json = nlohmann::ordered_json;

struct Reply
{
    int status = 0; // 0: no answer
    Json body;
};

class Installation;

// A core that runs inside the test's own process (support/bridge_core.h): `start` loads it on the
// installation's database with its identity and hub and answers the port of its local API;
// `stop` unloads it.
struct InProcessCore
{
    std::function<std::uint16_t(const Installation&, const ScenarioHub&)> start;
    std::function<void()> stop;
};

struct InstallationOptions
{
    // Where other libraries reach its peer listener; none: it has no listener (reached only
    // through the relay, as behind a router).
    std::optional<std::string> address;
    // Set up a relay mailbox on the hub at start, as the application does with remote reach on.
    bool relay = true;
    // The core runs in this process instead of a program of its own; it cannot crash or restart.
    std::optional<InProcessCore> inProcess;
    // Run the first-run set-up at the first start, which makes the library's own row. Off: the
    // library as the application leaves it until its first book (it sends only its name).
    bool setUp = true;
    // The library it starts on the first time: this SQL text (a dump of the database an earlier
    // build left) run into a new file. None: a new empty library.
    std::optional<std::filesystem::path> librarySql;
    // Added to the core program's environment (VELLUMORA_SYNC_WITHOUT_LEVEL: it syncs as a build
    // from before the level exchange).
    std::map<std::string, std::string> environment;
};

// A listener port no other scenario program takes while this one holds it.
class PortClaim
{
public:
    explicit PortClaim(const std::string& address);
    ~PortClaim();
    PortClaim(const PortClaim&) = delete;
    PortClaim& operator=(const PortClaim&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

class Installation
{
public:
    Installation(std::string name, const ScenarioHub& hub, InstallationOptions options);
    ~Installation();

    const std::string& name() const { return name_; }
    std::string libraryUuid() const { return libraryUuid_; }

    // The local API, as the application calls it.
    Reply call(const std::string& method, const std::string& path, const Json& body = nullptr,
               std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
    Reply get(const std::string& path) const { return call("GET", path); }
    Reply post(const std::string& path, const Json& body = Json::object()) const
    {
        return call("POST", path, body);
    }
    Reply put(const std::string& path, const Json& body) const { return call("PUT", path, body); }
    Reply del(const std::string& path) const { return call("DELETE", path); }

    // The address of its peer listener ("" without one).
    std::string url() const;
    // What it tells about itself (library UUID, keys, relay mailbox): what an invite carries.
    Json config() const;

    // The module list the settings page sends ("auto_approve_loans", "connection_validation" …).
    void setModules(const std::vector<std::string>& modules) const;

    // Ends the core at once (a crash or a power cut): nothing is flushed or said goodbye.
    void crash();
    // Ends the core as its user closes it: it stops and closes its database.
    void stop();
    // Starts the core again on the same database, with the listener on the same address and
    // port and the relay set up again, as the application's next start does.
    void restart();
    // The same when the application asks for no port in particular (port 0): the core chooses
    // (the port it had last time when it is free).
    void restartOnAnyPort();
    // After it took a copy of another library: the application keeps that library's UUID and
    // starts the core with it from then on.
    void adoptLibrary(std::string uuid) { libraryUuid_ = std::move(uuid); }
    // The program's environment from its next start on, as when its user installs another build.
    void setEnvironment(std::map<std::string, std::string> environment)
    {
        options_.environment = std::move(environment);
    }
    bool running() const;

    // The core's own log, for a failing scenario.
    std::string log() const;
    // Its own folder: the database, the core's log.
    const std::filesystem::path& folder() const { return folder_.path(); }
    // Its database, for a fixture the local API cannot make (scores of games played).
    std::filesystem::path databaseFile() const { return folder_.path() / "vellumora.db"; }
    // The port of its peer listener (0 without one).
    std::uint16_t listenerPort() const { return listenerPort_; }
    // The port of its local API (on 127.0.0.1), where its application talks to it.
    std::uint16_t localPort() const { return port_; }

private:
    void start();

    std::string name_;
    std::string libraryUuid_;
    const ScenarioHub& hub_;
    InstallationOptions options_;
    ScratchFolder folder_;
    std::unique_ptr<ScenarioProcess> process_;
    std::uint16_t port_ = 0;
    std::uint16_t listenerPort_ = 0;
    std::unique_ptr<PortClaim> listenerClaim_;
    bool setUp_ = false;
};

} // namespace vellumora::scenarios
