#pragma once

// What the app test programs set before their application object exists: the offscreen platform,
// the core and fixtures of this build and the media backend, each only where the caller's
// environment has none.

#include "platform/audio/media_backend.h"
#include "support/build_tree.h"

#include <QByteArray>
#include <QtGlobal>

namespace vellumora::testing {

inline void setTestEnvironmentDefaults()
{
    const auto setDefault = [](const char* name, const QByteArray& value) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, value);
    };
    const QByteArray build = QByteArray::fromStdString(buildDir().string());
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("VELLUMORA_CORE_DIR", build + "/bin");
    setDefault("VELLUMORA_FIXTURES", build + "/tests/fixtures");
    preferFfmpegMediaBackend(); // as the application does
    // No test reaches the quotation wiki: a closed loopback port answers at once.
    setDefault("VELLUMORA_WIKIQUOTE_URL", "http://127.0.0.1:9");
    // No sound server unless a test's fixture names one: a server of the machine would make the
    // tests depend on it, and the client would otherwise try to start one.
    setDefault("PULSE_SERVER", "unix:" + build + "/tests/no-sound-server");
}

} // namespace vellumora::testing
