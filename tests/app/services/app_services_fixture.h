#pragma once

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

// Collects the debug lines logged while it lives.
class LogCapture
{
public:
    LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handle)) { current() = this; }
    ~LogCapture()
    {
        current() = nullptr;
        qInstallMessageHandler(previous_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    int count(const QString& fragment) const
    {
        int n = 0;
        for (const QString& line : lines()) {
            n += line.contains(fragment) ? 1 : 0;
        }
        return n;
    }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (LogCapture* capture = current()) {
            std::lock_guard lock(capture->mutex_);
            capture->lines_.append(message);
        }
    }

    QtMessageHandler previous_;
    mutable std::mutex mutex_;
    QStringList lines_;
};

// Each test gets a preference store in its own temporary folder and empty translation and
// environment tables.
class AppServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        PreferenceStore::setInstance(std::make_unique<PreferenceStore>(prefsPath()));
        TranslationService::reset();
        EnvConfig::reset();
    }
    void TearDown() override
    {
        PreferenceStore::resetInstance();
        TranslationService::reset();
        EnvConfig::reset();
    }

    PreferenceStore& prefs() { return PreferenceStore::instance(); }
    QString prefsPath() const { return dir_.filePath(QStringLiteral("preferences.json")); }
    QString path(const QString& name) const { return dir_.filePath(name); }

    // A fresh store over the same file: what the next start of the application reads.
    PreferenceStore reopened() const { return PreferenceStore(prefsPath()); }

    QTemporaryDir dir_;
};

} // namespace vellumora::testing
