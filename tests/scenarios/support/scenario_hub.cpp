/*
 * Writes a certificate and key into the scratch folder, starts the hub with them on port 0 and
 * learns the real port from the line it prints. The folder is declared before the process, so the
 * process is ended before its files are removed.
 */
#include "support/scenario_hub.h"

#include "hub/support/self_signed_certificate.h"
#include "support/build_tree.h"

namespace vellumora::scenarios {

ScenarioHub::ScenarioHub()
{
    const auto files = hub::test::writeSelfSignedCertificate(folder_.path());
    certificate_ = files.certificate;
    process_ = std::make_unique<ScenarioProcess>(
        testing::buildDir() / "bin" / "vellumora-hub",
        std::vector<std::string>{"--port", "0", "--bind", "127.0.0.1", "--db",
                                 (folder_.path() / "hub.db").string(), "--tls-cert",
                                 files.certificate.string(), "--tls-key", files.key.string()},
        std::map<std::string, std::string>{}, logFile());
    const std::string marker = "listening on ";
    const auto line = process_->waitForLine(
        [&](const std::string& text) { return text.find(marker) != std::string::npos; });
    url_ = line.substr(line.find(marker) + marker.size());
    if (url_.rfind("https://", 0) != 0)
        throw std::runtime_error("the hub does not serve https: " + line);
}

} // namespace vellumora::scenarios
