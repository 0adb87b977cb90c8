#pragma once

#include "app/support/await_task.h"

#include "services/preference_store.h"
#include "ui/frame/app_root.h"
#include "ui/frame/startup/app_lifecycle.h"

#include <memory>

namespace vellumora::testing {

// The root of a test over `startup`, whose settings it loads: the test's lifecycle, no device
// name; later starts reach it through `receiver` when one is given.
inline std::unique_ptr<AppRoot> makeTestRoot(StartupResult startup, PreferenceStore& prefs,
                                             AppLifecycle& lifecycle,
                                             DeepLinkReceiver* receiver = nullptr)
{
    awaitTask(startup.settings->loadSettings());
    AppRoot::Options options;
    options.lifecycle = &lifecycle;
    options.receiver = receiver;
    options.deviceName = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    return std::make_unique<AppRoot>(std::move(startup), prefs, options);
}

} // namespace vellumora::testing
