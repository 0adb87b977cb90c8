#pragma once

namespace vellumora {

// The program: the single-instance check and the link hand-over, the start-up sequence, the root
// and the event loop. Returns the process's exit code.
int runApplication(int argc, char** argv);

} // namespace vellumora
