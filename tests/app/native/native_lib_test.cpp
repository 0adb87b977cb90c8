#include "bridge_fixture.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

using namespace vellumora;
using namespace vellumora::native;
using namespace vellumora::testing;

namespace {
struct UnknownToCore : protocol::Call<static_cast<protocol::CallId>(4), protocol::Unit>
{
};
} // namespace

TEST_F(BridgeTest, CallBeforeInitFailsAtOnceAndSendsNothing)
{
    const auto portsBefore = ReplyPorts::instance().openCount();
    auto task = callCore<protocol::CorePing>();
    EXPECT_TRUE(task.isReady());
    EXPECT_THROW(awaitTask(std::move(task)), NativeStateError);
    EXPECT_EQ(ReplyPorts::instance().openCount(), portsBefore);
}

TEST_F(BridgeTest, SecondInitFailsAndCallsKeepWorking)
{
    initFrom(realCoreDir());
    EXPECT_THROW(NativeLib::instance().init(), NativeStateError);
    EXPECT_NO_THROW(awaitTask(callCore<protocol::CorePing>()));
    // The real core answers an id it does not know with a failure inside the core.
    EXPECT_THROW(awaitTask(callCore<UnknownToCore>()), CoreFailure);
}

TEST_F(BridgeTest, DevelopmentFolderBeatsTheSystemSearch)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath("work"));
    ASSERT_TRUE(QDir(tmp.path()).mkpath("vellumora/target/release"));
    const QString planted = tmp.path() + "/vellumora/target/release/" + coreLibraryFileName();
    ASSERT_TRUE(QFile::copy(fixtureDir("scripted") + "/" + coreLibraryFileName(), planted));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(tmp.path() + "/work");
    qunsetenv(kCoreDirEnv);

    NativeLib::instance().init();
    EXPECT_EQ(QFileInfo(NativeLib::instance().library().fileName()).canonicalFilePath(),
              QFileInfo(planted).canonicalFilePath());

    // Without the file, the bare name goes to the system search (which finds the real core here).
    NativeLib::instance().resetForTests();
    QFile::remove(planted);
    NativeLib::instance().init();
    EXPECT_EQ(NativeLib::instance().library().fileName(), coreLibraryFileName());
    EXPECT_NO_THROW(awaitTask(callCore<protocol::CorePing>()));
    QDir::setCurrent(cwd);
}

TEST_F(BridgeTest, InterfaceMismatchIsRejectedBeforeAnyHookUp)
{
    EXPECT_THROW(initFrom(fixtureDir("mismatch")), NativeStateError);
    EXPECT_FALSE(NativeLib::instance().isInitialised());
    QLibrary lib(fixtureDir("mismatch") + "/" + coreLibraryFileName());
    auto deliverySet = reinterpret_cast<bool (*)()>(lib.resolve("vl_fixture_delivery_set"));
    ASSERT_NE(deliverySet, nullptr);
    EXPECT_FALSE(deliverySet());
    EXPECT_THROW(awaitTask(callCore<protocol::CorePing>()), NativeStateError);
}

TEST_F(BridgeTest, MissingLibraryFailsWithTheLoaderError)
{
    QTemporaryDir emptyDir;
    const CoreLocation loc{emptyDir.path() + "/" + coreLibraryFileName(), "test"};
    try {
        CoreLibrary::open(loc);
        FAIL() << "opened a missing library";
    } catch (const NativeLoadError& e) {
        EXPECT_NE(std::string(e.what()).find("native_lib_app"), std::string::npos) << e.what();
    }
}

TEST(CoreLocation, ChoosesTheFolderByBuildKind)
{
    QTemporaryDir tmp;
    const QString name = coreLibraryFileName();
    QDir(tmp.path()).mkpath("override");
    QFile(tmp.path() + "/override/" + name).open(QIODevice::WriteOnly);
    const QString appDir = tmp.path() + "/app";

    // A build for users ignores the override and the working directory.
    EXPECT_EQ(locateCoreLibrary(false, tmp.path() + "/override", tmp.path(), appDir).path,
              QDir(appDir).absoluteFilePath(name));
    EXPECT_EQ(locateCoreLibrary(true, tmp.path() + "/override", tmp.path(), appDir).path,
              QDir::cleanPath(tmp.path() + "/override/" + name));
    EXPECT_EQ(locateCoreLibrary(true, "", tmp.path() + "/work", appDir).path, name);
    EXPECT_EQ(locateCoreLibrary(true, tmp.path() + "/nowhere", tmp.path(), appDir).path, name);
}
