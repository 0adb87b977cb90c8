#pragma once

#include <QCoro/QCoroTask>

#include <string>

namespace vellumora {

// Whether the core's offer with `code` took as many wrong codes as an offer takes and takes no
// more: someone is guessing it, and only a new offer goes on. The pages that show a code (the
// linked devices' and the library copy's) ask it while the code is shown. Throws when the core
// cannot say.
QCoro::Task<bool> pairingOfferGuessed(std::string code);

} // namespace vellumora
