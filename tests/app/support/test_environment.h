#pragma once

// What the app test programs set before their application object exists: the offscreen platform
// and the core and fixtures of this build, each only where the caller's environment has none.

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
}

} // namespace vellumora::testing
