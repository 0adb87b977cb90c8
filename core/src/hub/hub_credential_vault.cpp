#include "hub/hub_credential_vault.h"

#include "abi/core_error.h"
#include "crypto/secret_bytes.h"
#include "crypto/sodium_support.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vellumora::core::hub {

namespace {

constexpr std::size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;

std::string associatedData(const std::string& context)
{
    return std::string("vellumora-hub-credential/1") + '\0' + context;
}

std::optional<crypto::SecretBytes> readKey(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    crypto::SecretBytes key(kKeySize);
    in.read(reinterpret_cast<char*>(key.data()), static_cast<std::streamsize>(key.size()));
    if (in.gcount() != static_cast<std::streamsize>(kKeySize) || in.peek() != EOF)
        return std::nullopt;
    return key;
}

// Written under a temporary name readable by the user only, then renamed into place.
crypto::SecretBytes writeNewKey(const std::filesystem::path& file)
{
    crypto::SecretBytes key(kKeySize);
    crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
    std::filesystem::create_directories(file.parent_path());
    const auto temporary = file.string() + ".tmp";
    std::remove(temporary.c_str());
    bool written = false;
#ifdef _WIN32
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(key.data()),
                  static_cast<std::streamsize>(key.size()));
        written = static_cast<bool>(out);
    }
#else
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                  ::fsync(fd) == 0;
        ::close(fd);
    }
#endif
    std::error_code error;
    if (written)
        std::filesystem::rename(temporary, file, error);
    if (!written || error) {
        std::remove(temporary.c_str());
        throw CoreError("Cannot write the hub credential key file " + file.string());
    }
    return key;
}

} // namespace

std::vector<std::uint8_t> HubCredentialVault::seal(const SecretText& plain,
                                                   const std::string& context) const
{
    crypto::ensureSodium();
    auto existing = readKey(keyFile_);
    const crypto::SecretBytes key = existing ? std::move(*existing) : writeNewKey(keyFile_);
    const auto ad = associatedData(context);
    const auto& text = plain.reveal();
    std::vector<std::uint8_t> sealed(kNonceSize + text.size() + kTagSize);
    randombytes_buf(sealed.data(), kNonceSize);
    unsigned long long sealedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        sealed.data() + kNonceSize, &sealedSize, reinterpret_cast<const unsigned char*>(text.data()),
        text.size(), reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr,
        sealed.data(), key.data());
    sealed.resize(kNonceSize + static_cast<std::size_t>(sealedSize));
    return sealed;
}

std::optional<SecretText> HubCredentialVault::open(const std::vector<std::uint8_t>& sealed,
                                                   const std::string& context) const
{
    crypto::ensureSodium();
    if (sealed.size() < kNonceSize + kTagSize)
        return std::nullopt;
    const auto key = readKey(keyFile_);
    if (!key)
        return std::nullopt;
    const auto ad = associatedData(context);
    std::string plain(sealed.size() - kNonceSize - kTagSize, '\0');
    unsigned long long openedSize = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &openedSize, nullptr,
            sealed.data() + kNonceSize, sealed.size() - kNonceSize,
            reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), sealed.data(),
            key->data()) != 0)
        return std::nullopt;
    return SecretText(std::move(plain));
}

} // namespace vellumora::core::hub
