/*
 * Supplies the two callbacks an Installation runs in place of a core program. Start loads the one
 * native library of the process on the installation's database, identity, hub and name and returns
 * the server's port; stop resets the library.
 */
#include "support/bridge_core.h"

#include "support/build_tree.h"

#include "app/support/await_task.h"
#include "src/native/api/core_system.h"
#include "src/native/native_lib.h"

namespace vellumora::scenarios {

InProcessCore bridgeCore()
{
    return InProcessCore{
        .start =
            [](const Installation& installation, const ScenarioHub& hub) {
                // What the scenarios' core programs are started with.
                qputenv("VELLUMORA_ALLOW_LOOPBACK_PEERS", "1");
                qputenv("SSL_CERT_FILE", QByteArray::fromStdString(hub.certificate().string()));
                qputenv(native::kCoreDirEnv,
                        QByteArray::fromStdString((testing::buildDir() / "bin").string()));
                // The instance is shared by the whole process, so it is reset before init in case
                // an earlier core was loaded.
                native::NativeLib::instance().resetForTests();
                native::NativeLib::instance().init();
                testing::awaitTask(native::initBackend(installation.databaseFile().string()));
                testing::awaitTask(native::initIdentityFfi(installation.libraryUuid()));
                testing::awaitTask(native::setHubUrlFfi(hub.url()));
                testing::awaitTask(native::updateLibraryNameFfi(installation.name()));
                // The port answered here becomes the one Installation::call connects to.
                return testing::awaitTask(native::startServer(0));
            },
        .stop = [] { native::NativeLib::instance().resetForTests(); },
    };
}

} // namespace vellumora::scenarios
