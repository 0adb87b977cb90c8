#pragma once

#include "protocol/record.h"

namespace vellumora::protocol {

// One contact of the local address book: a borrower or another library (`contactType` is
// "borrower" or "library"). `id` is absent in a contact that is still to be created.
VL_RECORD(CoreContact, (std::optional<std::int32_t>, id), (std::string, contactType),
          (std::string, name), (std::optional<std::string>, firstName),
          (std::optional<std::string>, email), (std::optional<std::string>, phone),
          (std::optional<std::string>, address), (std::optional<std::string>, streetAddress),
          (std::optional<std::string>, postalCode), (std::optional<std::string>, city),
          (std::optional<std::string>, country), (std::optional<double>, latitude),
          (std::optional<double>, longitude), (std::optional<std::string>, notes),
          (std::optional<std::int32_t>, userId), (std::optional<std::int32_t>, libraryOwnerId),
          (bool, isActive))

} // namespace vellumora::protocol
