#include "base/program_main.h"
#include "hub/hub_options.h"
#include "hub/hub_server.h"

#include <iostream>
#include <thread>

using namespace vellumora::hub;

int main(int argc, char** argv)
{
    HubOptions options;
    try {
        options = parseHubOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::cerr << "vellumora-hub: " << e.what() << "\n" << hubUsage();
        return 2;
    }
    if (options.help) {
        std::cout << hubUsage();
        return 0;
    }

    // SIGINT and SIGTERM are taken by one thread that stops the server; blocking them before any
    // other thread starts keeps them away from the server's workers.
    const sigset_t signals = vellumora::base::blockStopSignals();

    try {
        HubServerOptions serverOptions;
        serverOptions.databasePath = options.databasePath;
        serverOptions.log = [](const std::string& line) { std::clog << line << std::endl; };
        serverOptions.tlsCertPath = options.tlsCertPath;
        serverOptions.tlsKeyPath = options.tlsKeyPath;
        serverOptions.citiesDir = options.citiesDir;
        serverOptions.publicUrl = options.publicUrl;
        HubServer server(std::move(serverOptions));
        const int port = server.bind(options.bindAddress, options.port);
        if (port < 0) {
            std::cerr << "vellumora-hub: cannot listen on " << options.bindAddress << ":"
                      << options.port << "\n";
            return 1;
        }
        std::cout << "vellumora-hub listening on " << (server.tls() ? "https" : "http") << "://"
                  << options.bindAddress << ":" << port << std::endl;

        std::thread waiter([&server, &signals] {
            vellumora::base::waitForStopSignal(signals);
            server.stop();
        });
        waiter.detach();
        server.serve();
    } catch (const std::exception& e) {
        std::cerr << "vellumora-hub: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
