#pragma once

#include <optional>
#include <string_view>

namespace vellumora::core::devices {

// What a pairing is for: linking a device of the same library (it syncs from then on), or one
// copy of this library onto another installation (it is served that copy once and goes away).
enum class PairingPurpose { link, clone };

inline const char* purposeText(PairingPurpose purpose)
{
    return purpose == PairingPurpose::clone ? "clone" : "link";
}

inline std::optional<PairingPurpose> purposeFromText(std::string_view text)
{
    if (text == "link")
        return PairingPurpose::link;
    if (text == "clone")
        return PairingPurpose::clone;
    return std::nullopt;
}

} // namespace vellumora::core::devices
