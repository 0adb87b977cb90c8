#include "providers/devices/pairing_offer_state.h"

#include "src/native/api/core_devices.h"

namespace vellumora {

QCoro::Task<bool> pairingOfferGuessed(std::string code)
{
    co_return co_await native::devicePairingOfferState(code) == "guessed";
}

} // namespace vellumora
