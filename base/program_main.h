#pragma once

// What the main functions of the service programs share: the port argument and the signals that
// stop them.

#include <csignal>
#include <cstdint>
#include <string>

namespace vellumora::base {

// "--port" as a number from 0 to 65535; std::invalid_argument naming the text otherwise.
std::uint16_t parsePortArgument(const std::string& text);

// Blocks SIGINT and SIGTERM in the calling thread and every thread it starts afterwards, so that
// no server thread takes them; call it before starting any thread. Answers the set to wait on.
sigset_t blockStopSignals();

// Waits for one of `signals` (from blockStopSignals) and answers which arrived.
int waitForStopSignal(const sigset_t& signals);

} // namespace vellumora::base
