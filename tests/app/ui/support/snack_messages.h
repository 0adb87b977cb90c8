#pragma once

#include "ui/elements/sheets/snack_bar_host.h"

#include <QStringList>

#include <memory>

namespace vellumora::testing {

// Appends "kind: message" to `messages` for each message the host shows, once each.
inline void recordSnackMessages(SnackBarHost& snackBars, QStringList& messages)
{
    auto lastSerial = std::make_shared<int>(-1);
    QObject::connect(&snackBars, &SnackBarHost::changed, &snackBars,
                     [&snackBars, &messages, lastSerial] {
                         if (snackBars.showing() && snackBars.serial() != *lastSerial) {
                             *lastSerial = snackBars.serial();
                             messages.append(snackBars.kind() + ": " + snackBars.message());
                         }
                     });
}

} // namespace vellumora::testing
