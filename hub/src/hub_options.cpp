#include "hub/hub_options.h"

#include "base/program_main.h"

#include <stdexcept>

namespace vellumora::hub {

HubOptions parseHubOptions(const std::vector<std::string>& args)
{
    HubOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        if (const auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name != "--port" && name != "--db" && name != "--bind" && name != "--tls-cert" &&
            name != "--tls-key" && name != "--cities-dir" && name != "--public-url")
            throw std::invalid_argument("unknown option \"" + name + "\"");
        if (!hasValue) {
            if (i + 1 >= args.size())
                throw std::invalid_argument(name + " needs a value");
            value = args[++i];
        }
        if (name == "--port")
            options.port = base::parsePortArgument(value);
        else if (value.empty())
            throw std::invalid_argument(name + " needs a value");
        else if (name == "--db")
            options.databasePath = value;
        else if (name == "--tls-cert")
            options.tlsCertPath = value;
        else if (name == "--tls-key")
            options.tlsKeyPath = value;
        else if (name == "--cities-dir")
            options.citiesDir = value;
        else if (name == "--public-url") {
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0)
                throw std::invalid_argument("--public-url needs an http or https address");
            while (value.size() > 1 && value.back() == '/')
                value.pop_back();
            options.publicUrl = value;
        } else
            options.bindAddress = value;
    }
    if (options.tlsCertPath.empty() != options.tlsKeyPath.empty())
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    return options;
}

const char* hubUsage()
{
    return "usage: vellumora-hub [--port N] [--db PATH] [--bind ADDRESS]\n"
           "                     [--tls-cert PEM --tls-key PEM] [--cities-dir PATH]\n"
           "                     [--public-url URL]\n"
           "  --port N        port to listen on; 0 takes a free port (default 8090)\n"
           "  --db PATH       the hub's database file (default vellumora-hub.db)\n"
           "  --bind ADDRESS  address to listen on (default 127.0.0.1)\n"
           "  --tls-cert PEM  serve HTTPS with this certificate (chain)\n"
           "  --tls-key PEM   and this private key; without them the hub speaks plain HTTP,\n"
           "                  for loopback or a TLS front only\n"
           "  --cities-dir PATH  folder of the city files served as /static/cities/CC.json.gz\n"
           "  --public-url URL  the address short invite links are built on (default: the\n"
           "                  address each request was sent to)\n";
}

} // namespace vellumora::hub
