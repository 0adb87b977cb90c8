#pragma once

// The system and identity calls of the core. Arguments are in wire order; every call fails at
// once with NativeStateError before NativeLib::init(), and an error reply fails it with the
// core's text (CoreErrorReply).

#include "protocol/calls/system_calls.h"
#include "src/native/core_stream.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace vellumora::native {

// Replaces an identity that can no longer be decrypted by a new one.
QCoro::Task<std::string> confirmRegenerateIdentityFfi(const std::string& libraryUuid);
// This library's x25519 public key; none while the library has no identity.
QCoro::Task<std::optional<std::string>> getLocalX25519PublicKey();
// {"ed25519": hex or null, "x25519": hex or null}
QCoro::Task<std::string> getPublicKeysFfi();
// Opens or creates the database at `dbPath`; answers a status text.
QCoro::Task<std::string> initBackend(const std::string& dbPath);
// Loads or creates the identity; a failure containing "E_IDENTITY_DECRYPT_FAILED" means the
// stored keys cannot be decrypted.
QCoro::Task<std::string> initIdentityFfi(const std::string& libraryUuid);
QCoro::Task<protocol::CoreSearchSettings> installationProfileGetSearchSettings();
// An opaque text that changes with every change of user data; none when there is none.
QCoro::Task<std::optional<std::string>> latestUserDataChangeAtFfi();
QCoro::Task<std::string> openBlob(const std::string& sealed);
QCoro::Task<std::string> resetApp();
QCoro::Task<std::string> sealBlob(const std::string& recipientX25519PublicKey,
                                  const std::string& plain);
QCoro::Task<void> setHubUrlFfi(std::string hubBaseUrl);
// Answers the port the server listens on, which may differ from the one asked for.
QCoro::Task<std::uint16_t> startServer(std::uint16_t port);
QCoro::Task<void> updateLibraryNameFfi(std::string displayName);

// The library change stream: one event per write that changed the catalogue, whoever made it.
// Each call opens a new subscription.
CoreStream<protocol::CoreLibraryChangedEvent> subscribeLibraryChanges();

} // namespace vellumora::native
