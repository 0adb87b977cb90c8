#pragma once

#include "app/native/bridge_fixture.h"
#include "app/support/build_paths.h"
#include "app/support/log_capture.h"
#include "services/bridge/ffi_service.h"
#include "src/native/api/core_system.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vellumora::testing {

// The facade's log lines are single texts.
using FfiDebugLines = LogCapture;

// The bridge not initialised (every call fails at once with the not-initialised error).
class FfiUninitialisedTest : public BridgeTest
{
protected:
    FfiService& ffi = FfiService::instance();
    FfiDebugLines log;
};

// The bridge initialised against the real core of this build, with a fresh database per test.
class FfiCoreTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // Other tests point the bridge at fixture cores; these talk to the real one.
        initFrom(buildPath("bin"));
        ASSERT_TRUE(dir_.isValid());
        awaitTask(native::initBackend((dir_.path() + "/vellumora.db").toStdString()));
    }

    // The library file the core works on.
    QString databasePath() const { return dir_.path() + "/vellumora.db"; }

    FfiService& ffi = FfiService::instance();
    FfiDebugLines log;

private:
    QTemporaryDir dir_;
};

} // namespace vellumora::testing
