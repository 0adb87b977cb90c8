#pragma once

#include "core/crypto/secret_bytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vellumora::core::backup {

// The identity key file beside a library database: "<stem>-identity.key", the name the core
// context gives it.
std::filesystem::path identityKeyFileFor(const std::filesystem::path& databaseFile);

// An absolute, normalised form of a path that came from the application.
std::filesystem::path normalisedPath(const std::string& path, const char* what);

// Reads a small secret file (a key file); none when it is absent.
std::optional<crypto::SecretBytes> readSecretFile(const std::filesystem::path& file);

// Replaces the identity key file for the length of a restore: undo() puts the previous one (or
// its absence) back.
class KeyFileSwap
{
public:
    explicit KeyFileSwap(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}
    void replace(const crypto::SecretBytes& key);
    void undo() noexcept;

private:
    std::filesystem::path keyFile_;
    std::optional<crypto::SecretBytes> previous_;
    bool replaced_ = false;
};

} // namespace vellumora::core::backup
