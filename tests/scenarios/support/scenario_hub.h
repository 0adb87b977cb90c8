#pragma once

// The hub of this build (bin/vellumora-hub) serving HTTPS on a free loopback port with a
// certificate made for the scenario, which the installations trust (SSL_CERT_FILE).

#include "support/scenario_process.h"
#include "support/scratch_folder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vellumora::scenarios {

class ScenarioHub
{
public:
    ScenarioHub();

    // "https://127.0.0.1:<port>"
    const std::string& url() const { return url_; }
    const std::filesystem::path& certificate() const { return certificate_; }
    std::filesystem::path logFile() const { return folder_.path() / "hub.log"; }

private:
    ScratchFolder folder_;
    std::filesystem::path certificate_;
    std::unique_ptr<ScenarioProcess> process_;
    std::string url_;
};

} // namespace vellumora::scenarios
