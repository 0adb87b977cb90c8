#pragma once

#include <string>
#include <vector>

namespace vellumora::hub {

struct HubOptions
{
    int port = 8090;
    std::string databasePath = "vellumora-hub.db";
    std::string bindAddress = "127.0.0.1";
    // Both or neither: the hub then serves HTTPS with this certificate and key (PEM files).
    std::string tlsCertPath;
    std::string tlsKeyPath;
    // The folder of the city files ("FR.json.gz" ...); none: no city files are served.
    std::string citiesDir;
    // The address short invite links are built on ("https://hub.example.org").
    std::string publicUrl;
    bool help = false;
};

// Reads "--port N", "--db PATH", "--bind ADDRESS", "--tls-cert PATH", "--tls-key PATH",
// "--cities-dir PATH", "--public-url URL" (each also as "--name=value") and "--help".
// Throws std::invalid_argument with a message for the user on anything else.
HubOptions parseHubOptions(const std::vector<std::string>& args);

const char* hubUsage();

} // namespace vellumora::hub
