#pragma once

// The values the fuzzer decodes: the first input byte picks one, the rest is the message.

#include "protocol/codec.h"
#include "protocol/record.h"
#include "protocol/records/backup_records.h"
#include "protocol/records/book_records.h"
#include "protocol/records/collection_records.h"
#include "protocol/records/contact_records.h"
#include "protocol/records/device_records.h"
#include "protocol/records/hub_records.h"
#include "protocol/records/loan_records.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace vellumora::fuzz {

using protocol::Bytes;
using protocol::OrderedMap;

using Decoded =
    std::tuple<std::string, Bytes, std::vector<std::int64_t>, std::vector<std::string>,
               std::optional<std::vector<std::string>>, OrderedMap<std::string>, protocol::CoreBook,
               std::vector<protocol::CoreBook>, protocol::CoreContact,
               std::vector<protocol::CoreLoan>, std::vector<protocol::CoreCollection>,
               protocol::CoreRegisterParams, std::vector<protocol::CoreHubProfile>,
               std::vector<protocol::CoreLinkedDevice>, protocol::CoreBackupManifestPreview>;

inline constexpr std::size_t kDecodedKinds = std::tuple_size_v<Decoded>;

} // namespace vellumora::fuzz
