#pragma once

// Key files: readable by their owner only, and never seen half-written.

#include <cstdint>
#include <filesystem>
#include <span>

namespace vellumora::base {

// Writes `bytes` to "<file>.tmp" created for the owner only (0600), syncs it and renames it over
// `file`, so that a crash leaves either the old file or the new one. Creates missing folders.
// Throws std::system_error naming the step that failed; the temporary file is removed then.
void writeSecretFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Fills `into` from a file of exactly that size. False when the file is missing, unreadable,
// shorter or longer: a key of the wrong size is no key.
bool readSecretFile(const std::filesystem::path& file, std::span<std::uint8_t> into);

} // namespace vellumora::base
