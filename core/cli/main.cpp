// vellumora-core: the core without the application. Opens a library database, serves the local
// HTTP API on the loopback address and waits for SIGINT or SIGTERM. Tests start it as a separate
// process; users can run it as the server that the application's API_BASE_URL points at.

#include "base/program_main.h"
#include "core/core_context.h"
#include "core/http/local_server.h"

#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Options
{
    std::string databasePath;
    std::uint16_t port = 8000;
    std::optional<std::string> libraryUuid;
    std::optional<std::string> hubUrl;
    std::optional<std::string> libraryName;
    bool printPort = false;
    bool help = false;
};

const char* usage()
{
    return "usage: vellumora-core --db <path> [--port <n>] [--print-port] [--library-uuid <id>]\n"
           "                      [--hub-url <address>] [--library-name <name>]\n"
           "  --db <path>     the library database (created when missing)\n"
           "  --port <n>      the port of the local API, 8000 by default; 0 asks for any free "
           "port\n"
           "                  (a taken port moves on to the next free one)\n"
           "  --print-port    print \"port=<n>\" on stdout once the server listens\n"
           "  --library-uuid <id>\n"
           "                  open the library's identity (created for <id> when it has none),\n"
           "                  which linked devices and peers need\n"
           "  --library-name <name>\n"
           "                  the name this library gives itself, as the application sends it at\n"
           "                  every start\n";
}

Options parseOptions(const std::vector<std::string>& args)
{
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& arg = args[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw std::invalid_argument(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--db")
            options.databasePath = value();
        else if (arg == "--port")
            options.port = vellumora::base::parsePortArgument(value());
        else if (arg == "--library-uuid")
            options.libraryUuid = value();
        else if (arg == "--hub-url")
            options.hubUrl = value();
        else if (arg == "--library-name")
            options.libraryName = value();
        else if (arg == "--print-port")
            options.printPort = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else
            throw std::invalid_argument("unknown argument " + arg);
    }
    if (!options.help && options.databasePath.empty())
        throw std::invalid_argument("--db is required");
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "vellumora-core: " << e.what() << "\n" << usage();
        return 2;
    }
    if (options.help) {
        std::cout << usage();
        return 0;
    }

    // SIGINT and SIGTERM are blocked before any thread starts, so that no server thread takes
    // them; the main thread waits for them below.
    const sigset_t signals = vellumora::base::blockStopSignals();

    using vellumora::core::CoreContext;
    using vellumora::core::http::LocalServer;
    try {
        std::clog << CoreContext::instance().initBackend(options.databasePath) << std::endl;
        if (options.hubUrl)
            CoreContext::instance().setHubUrl(*options.hubUrl);
        if (options.libraryName)
            CoreContext::instance().setLibraryName(*options.libraryName);
        if (options.libraryUuid) {
            bool created = false;
            CoreContext::instance().initIdentity(*options.libraryUuid, created);
            std::clog << (created ? "identity created" : "identity opened") << std::endl;
        }
        const auto port = LocalServer::instance().start(options.port);
        std::clog << "vellumora-core listening on http://127.0.0.1:" << port << std::endl;
        if (options.printPort)
            std::cout << "port=" << port << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "vellumora-core: " << e.what() << "\n";
        return 1;
    }

    vellumora::base::waitForStopSignal(signals);
    LocalServer::instance().stop();
    // Closing the database here (after the catalogue copies searches read were stored) checkpoints
    // its journal, so the file is whole once we exit.
    CoreContext::instance().reset();
    std::clog << "vellumora-core stopped" << std::endl;
    return 0;
}
