#pragma once

#include "app/native/bridge_fixture.h"
#include "app/support/build_paths.h"
#include "services/ffi_service.h"
#include "src/native/api/core_system.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vellumora::testing {

// Collects the debug lines logged while it lives (the facade's log lines are single texts).
class FfiDebugLines
{
public:
    FfiDebugLines() : previous_(qInstallMessageHandler(&FfiDebugLines::handle))
    {
        current() = this;
    }
    ~FfiDebugLines()
    {
        current() = nullptr;
        qInstallMessageHandler(previous_);
    }
    FfiDebugLines(const FfiDebugLines&) = delete;
    FfiDebugLines& operator=(const FfiDebugLines&) = delete;

    const QStringList& lines() const { return lines_; }
    QStringList startingWith(const QString& prefix) const
    {
        QStringList out;
        for (const QString& line : lines_)
            if (line.startsWith(prefix))
                out.append(line);
        return out;
    }
    void clear() { lines_.clear(); }

private:
    static FfiDebugLines*& current()
    {
        static FfiDebugLines* instance = nullptr;
        return instance;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (current())
            current()->lines_.append(message);
    }

    QtMessageHandler previous_;
    QStringList lines_;
};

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

    FfiService& ffi = FfiService::instance();
    FfiDebugLines log;

private:
    QTemporaryDir dir_;
};

} // namespace vellumora::testing
