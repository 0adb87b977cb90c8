#pragma once

#include "app/support/log_capture.h"
#include "app/support/process_state.h"
#include "services/env_config.h"
#include "services/preference_store.h"
#include "services/translation_service.h"
#include "support/await_task.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vellumora::testing {

// Each test starts from the process-wide state of a fresh start (support/process_state.h), with a
// preference store in its own temporary folder.
class AppServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        resetProcessState();
        PreferenceStore::setInstance(std::make_unique<PreferenceStore>(prefsPath()));
    }
    void TearDown() override { resetProcessState(); }

    PreferenceStore& prefs() { return PreferenceStore::instance(); }
    QString prefsPath() const { return dir_.filePath(QStringLiteral("preferences.json")); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A fresh store over the same file: what the next start of the application reads.
    PreferenceStore reopened() const { return PreferenceStore(prefsPath()); }

    QTemporaryDir dir_;
};

} // namespace vellumora::testing
