#include "core/backup/library_files.h"

#include "core/backup/file_ops.h"
#include "core/base/core_error.h"

namespace vellumora::core::backup {

namespace {
// Identity key files are a few dozen bytes; anything larger is not one.
constexpr std::uint64_t kMaxKeyFileBytes = 4096;
} // namespace

std::filesystem::path identityKeyFileFor(const std::filesystem::path& databaseFile)
{
    return databaseFile.parent_path() / (databaseFile.stem().string() + "-identity.key");
}

std::filesystem::path normalisedPath(const std::string& path, const char* what)
{
    if (path.empty())
        throw CoreError(std::string("A path is required for the ") + what);
    return std::filesystem::absolute(path).lexically_normal();
}

std::optional<crypto::SecretBytes> readSecretFile(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    InputFile in(file);
    if (in.size() == 0 || in.size() > kMaxKeyFileBytes)
        return std::nullopt;
    crypto::SecretBytes bytes(static_cast<std::size_t>(in.size()));
    in.readExact(bytes.data(), bytes.size());
    return bytes;
}

void KeyFileSwap::replace(const crypto::SecretBytes& key)
{
    previous_.reset();
    if (auto current = readSecretFile(keyFile_))
        previous_.emplace(std::move(*current));
    writeFileAtomically(keyFile_, key.data(), key.size());
    replaced_ = true;
}

void KeyFileSwap::undo() noexcept
{
    if (!replaced_)
        return;
    try {
        if (previous_)
            writeFileAtomically(keyFile_, previous_->data(), previous_->size());
        else
            std::filesystem::remove(keyFile_);
    } catch (const std::exception&) {
        // Nothing better to do: the restore's own error is the one reported.
    }
    replaced_ = false;
}

} // namespace vellumora::core::backup
