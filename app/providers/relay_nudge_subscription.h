#pragma once

#include "protocol/records/relay_records.h"
#include "src/native/core_stream.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vellumora {

// Subscribes `owner` to the core's relay nudges: `onNudge` runs for each one while the owner lives.
// A subscription that cannot be made, or a stream that fails, is logged under `name` and leaves
// none. An earlier subscription in `stream` is cancelled first.
void subscribeRelayNudges(std::optional<native::CoreStream<protocol::CoreNudgeEvent>>& stream,
                          QObject* owner, const QString& name, std::function<void()> onNudge);

} // namespace vellumora
