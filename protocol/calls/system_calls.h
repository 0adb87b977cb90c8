#pragma once

#include "protocol/call.h"
#include "protocol/records/system_records.h"

namespace vellumora::protocol {

using Text = std::string;
using OptText = std::optional<std::string>;

struct ConfirmRegenerateIdentityFfi : Call<CallId::confirmRegenerateIdentityFfi, Text, Text>
{
};
struct GetLocalX25519PublicKey : Call<CallId::getLocalX25519PublicKey, OptText>
{
};
struct GetPublicKeysFfi : Call<CallId::getPublicKeysFfi, Text>
{
};
struct InitBackend : Call<CallId::initBackend, Text, Text /*dbPath*/>
{
};
struct InitIdentityFfi : Call<CallId::initIdentityFfi, Text, Text /*libraryUuid*/>
{
};
struct InstallationProfileGetSearchSettings
    : Call<CallId::installationProfileGetSearchSettings, CoreSearchSettings>
{
};
struct LatestUserDataChangeAtFfi : Call<CallId::latestUserDataChangeAtFfi, OptText>
{
};
struct OpenBlob : Call<CallId::openBlob, Text, Text /*sealed*/>
{
};
struct ResetApp : Call<CallId::resetApp, Text>
{
};
struct SealBlob : Call<CallId::sealBlob, Text, Text /*recipientX25519PublicKey*/, Text /*plain*/>
{
};
struct SetHubUrlFfi : Call<CallId::setHubUrlFfi, Unit, Text /*hubBaseUrl*/>
{
};
struct StartServer : Call<CallId::startServer, std::uint16_t, std::uint16_t /*port*/>
{
};
struct UpdateLibraryNameFfi : Call<CallId::updateLibraryNameFfi, Unit, Text /*displayName*/>
{
};

// Event streams.
struct SubscribeLibraryChanges
    : StreamCall<CallId::subscribeLibraryChanges, CoreLibraryChangedEvent>
{
};

} // namespace vellumora::protocol
