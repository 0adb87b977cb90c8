/*
 * Parses the port strictly and turns stop signals into a blocking wait.
 */
#include "base/program_main.h"

#include <charconv>
#include <pthread.h>
#include <stdexcept>

namespace vellumora::base {

std::uint16_t parsePortArgument(const std::string& text)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no spaces and stops at the first non-digit, so "80a" fails on `end`; 65536
    // fits `unsigned` and fails on the last test.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535)
        throw std::invalid_argument("--port needs a number from 0 to 65535, not \"" + text + "\"");
    return static_cast<std::uint16_t>(value);
}

sigset_t blockStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

int waitForStopSignal(const sigset_t& signals)
{
    int received = 0;
    // sigwait needs the signals blocked already; one that arrived earlier is still pending and
    // returns at once.
    sigwait(&signals, &received);
    return received;
}

} // namespace vellumora::base
