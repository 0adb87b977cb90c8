// The file pickers in a real window, offscreen: the system's dialog where it can be made, and,
// with a module it needs hidden from the engine, the dialog that says so and takes a typed path
// (opening Qt's dialog there ended the process).

#include "app/ui/support/view_scene.h"

#include "services/preference_store.h"
#include "ui/elements/sheets/dialog_support.h"

#include <QDir>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vellumora;
using namespace vellumora::testing;

namespace {

// Each test gets a new fixture, and with it its own preference file, scene and window. `show()`
// has to run first: it fills `window_`, which `shown()` and `typedPathField()` dereference without
// a check.
class FilePicker : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The window was created through the scene's engine, so it has to go while that engine
        // still exists.
        window_.reset();
        scene_.reset();
    }

    // A window holding one picker of `mode`; with `withoutFolderList`, the engine finds Qt's
    // modules in a folder where Qt.labs.folderlistmodel is missing.
    QObject* show(const char* mode, bool withoutFolderList)
    {
        scene_ = std::make_unique<ViewScene>(settings_);
        // The import paths have to change before `setData()`, which compiles the text and resolves
        // its imports against the paths set at that moment.
        if (withoutFolderList)
            hideFolderList(*scene_->engine());
        QQmlComponent component(scene_->engine());
        // The alias makes the picker a property of the root window, so it can be read back below
        // without an object name.
        component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\n"
                                         "import Vellumora.Ui\n"
                                         "ApplicationWindow {\nvisible: true; width: 500; "
                                         "height: 600\nproperty alias picker: picker\n"
                                         "FilePickerDialog { id: picker; mode: \"%1\"; "
                                         "title: \"Choose\" }\n}\n")
                              .arg(QLatin1String(mode))
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/picker-scene.qml")));
        // A component created without a parent belongs to the caller, hence the owning pointer.
        // The cast also gives null if the root object is not a window.
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window_) {
            // A fatal assertion cannot be used in a function that returns a value, so the failure
            // is recorded here and the null result lets the test's own `ASSERT_NE` stop it.
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        return window_->property("picker").value<QObject*>();
    }

    // Qt's module folder again, as links, without the folder list model.
    void hideFolderList(QQmlEngine& engine)
    {
        const QString system = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
        const QDir qt(system);
        // Top-level entries are linked whole, except `Qt`: a link to that folder would bring the
        // folder list model back with it. `Qt/labs` is therefore made as a real folder and its
        // entries are linked one by one, leaving out `folderlistmodel`.
        for (const QString& entry : qt.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry != QLatin1String("Qt"))
                QFile::link(qt.filePath(entry), imports_.filePath(entry));
        QDir(imports_.path()).mkpath(QStringLiteral("Qt/labs"));
        const QDir labs(system + QStringLiteral("/Qt/labs"));
        for (const QString& entry : labs.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (entry != QLatin1String("folderlistmodel"))
                QFile::link(labs.filePath(entry),
                            imports_.filePath(QStringLiteral("Qt/labs/") + entry));
        QStringList paths = engine.importPathList();
        // The engine searches each path in its list, so with the system folder still in it the
        // module would be found there despite the links.
        paths.removeAll(system);
        paths.prepend(imports_.path());
        engine.setImportPathList(paths);
    }

    // Repeats the search for up to three seconds, since items can appear some time after a call.
    // The lambda stores the result of each attempt, so a timeout returns null.
    QQuickItem* shown(const char* name) const
    {
        QQuickItem* item = nullptr;
        QTest::qWaitFor(
            [&] { return (item = ViewScene::findShown(window_->contentItem(), name)) != nullptr; },
            3000);
        return item;
    }
    // The text field of the stand-in dialog, once it opened.
    QQuickItem* typedPathField() const
    {
        // Null means one of three things: no object has this name, it did not report `opened`
        // within three seconds, or the field did not show in the three seconds after that.
        auto* dialog = window_->findChild<QObject*>(QStringLiteral("typedPathDialog"));
        if (!dialog || !QTest::qWaitFor([&] { return dialog->property("opened").toBool(); }, 3000))
            return nullptr;
        QQuickItem* field = shown("dialogField");
        // The visible item is only the frame around the input; the object that holds the text is a
        // descendant of it with its own name.
        return field ? field->findChild<QQuickItem*>(QStringLiteral("validatedInput")) : nullptr;
    }

    // The order of these members matters. `prefs_` takes its file path from `dir_` and `settings_`
    // is built on `prefs_`, so each must be declared after the one it uses; destruction then runs
    // the other way round.
    QTemporaryDir dir_;
    QTemporaryDir imports_;
    PreferenceStore prefs_{dir_.filePath(QStringLiteral("prefs.json"))};
    ThemeProvider settings_{prefs_};
    std::unique_ptr<ViewScene> scene_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(FilePicker, WithoutAModuleOfTheSystemDialogAPathIsTypedInstead)
{
    QObject* picker = show("open", true);
    ASSERT_NE(picker, nullptr);
    DialogSupport probe;
    // An object made in C++ has no QML context. Lending it the picker's ties the question to the
    // engine whose import paths were changed.
    QQmlEngine::setContextForObject(&probe, qmlContext(picker));
    // QML type registrations are shared by the whole process, so a module loaded by an earlier
    // test can remain available here although its folder is hidden.
    if (probe.canOpen(&probe, QStringLiteral("file")))
        GTEST_SKIP() << "the folder list model was loaded in this process before";

    // The picker is known here only as a `QObject`, so its signals are named by signature and
    // looked up at run time.
    QSignalSpy picked(picker, SIGNAL(picked(QUrl)));
    QSignalSpy cancelled(picker, SIGNAL(cancelled()));
    QMetaObject::invokeMethod(picker, "open");
    QQuickItem* field = typedPathField();
    ASSERT_NE(field, nullptr) << "no stand-in for the dialog";
    EXPECT_TRUE(picker->property("typing").toBool());
    field->setProperty("text", QStringLiteral("~/lists/books.csv"));
    // Setting `text` only fills the field; this call is what submits it.
    QMetaObject::invokeMethod(field, "accepted");
    ASSERT_TRUE(QTest::qWaitFor([&] { return picked.count() == 1; }, 3000));
    // The leading `~` stands for the home folder, so `~/lists/books.csv` is expected as
    // `lists/books.csv` below it. The test never creates that file, so the answer does not depend
    // on it.
    EXPECT_EQ(picked.at(0).at(0).toUrl(),
              QUrl::fromLocalFile(QDir::home().filePath(QStringLiteral("lists/books.csv"))));
    EXPECT_EQ(cancelled.count(), 0);

    // Opened again and cancelled: the other answer, and still no system dialog.
    QMetaObject::invokeMethod(picker, "open");
    ASSERT_NE(typedPathField(), nullptr);
    QQuickItem* cancel = shown("dialogCancel");
    ASSERT_NE(cancel, nullptr);
    QMetaObject::invokeMethod(cancel, "clicked");
    ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled.count() == 1; }, 3000));
    // The spies are not cleared between the two rounds, so a count still at one shows that
    // cancelling added no second pick.
    EXPECT_EQ(picked.count(), 1);
}

TEST_F(FilePicker, TheSystemDialogOpensWhereItCanBeMade)
{
    QObject* picker = show("save", false);
    ASSERT_NE(picker, nullptr);
    // The suggested file lies in a folder that exists, although the file itself does not.
    picker->setProperty("currentFile", QUrl::fromLocalFile(dir_.filePath("export.json")));
    QSignalSpy cancelled(picker, SIGNAL(cancelled()));
    QMetaObject::invokeMethod(picker, "open");
    EXPECT_FALSE(picker->property("typing").toBool());
    QObject* system = nullptr;
    // Reading a property an object lacks gives an invalid value, which converts to false, so every
    // descendant can be asked without knowing its type.
    for (QObject* child : picker->findChildren<QObject*>())
        if (child->property("showing").toBool())
            system = child;
    ASSERT_NE(system, nullptr) << "the system dialog did not show";
    // Its rejection reaches the picker's asker.
    QObject* dialog = nullptr;
    // The dialog is recognised by having a `reject()` method, as `indexOfMethod()` gives -1 where
    // there is none.
    for (QObject* child : system->findChildren<QObject*>())
        if (child->metaObject()->indexOfMethod("reject()") >= 0)
            dialog = child;
    ASSERT_NE(dialog, nullptr);
    QMetaObject::invokeMethod(dialog, "reject");
    EXPECT_TRUE(QTest::qWaitFor([&] { return cancelled.count() == 1; }, 3000));
}

TEST(DialogSupport, TypedPathsBecomeFileAddresses)
{
    // Relative input is resolved against the home folder, not the working directory:
    // `exports/x.json` becomes `exports/x.json` below home. Surrounding blanks are dropped, `..`
    // is folded away, and input of blanks alone gives an empty address.
    const QString home = QDir::homePath();
    // clang-format off
    const std::vector<std::pair<QString, QUrl>> cases = {
        {QStringLiteral("/tmp/a list.csv"),      QUrl::fromLocalFile(QStringLiteral("/tmp/a list.csv"))},
        {QStringLiteral("  ~/books.csv "),       QUrl::fromLocalFile(home + QStringLiteral("/books.csv"))},
        {QStringLiteral("~"),                    QUrl::fromLocalFile(home)},
        {QStringLiteral("exports/x.json"),       QUrl::fromLocalFile(home + QStringLiteral("/exports/x.json"))},
        {QStringLiteral("/tmp/in/../out/x.json"), QUrl::fromLocalFile(QStringLiteral("/tmp/out/x.json"))},
        {QStringLiteral("   "),                  QUrl()},
    };
    // clang-format on
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(DialogSupport::fileUrl(typed), expected) << typed.toStdString();
}

TEST(DialogSupport, ASaveDialogNeverStartsInAFolderThatIsNotThere)
{
    QTemporaryDir dir;
    const QUrl kept = QUrl::fromLocalFile(dir.filePath(QStringLiteral("export.json")));
    EXPECT_EQ(DialogSupport::offeredFile(kept), kept);
    // With no folder given, the start folder is taken from the offered file.
    EXPECT_EQ(DialogSupport::startFolder({}, kept), QUrl::fromLocalFile(dir.path()));

    // The offered folder does not exist (a fresh home has no documents folder): the same name
    // in a folder that does, and that folder to start in.
    const QUrl moved = DialogSupport::offeredFile(
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("Documents/export.json"))));
    // Which folder replaces the missing one depends on the machine, so only the kept file name and
    // the folder's existence are checked.
    const QFileInfo file(moved.toLocalFile());
    EXPECT_EQ(file.fileName(), QStringLiteral("export.json"));
    EXPECT_TRUE(file.absoluteDir().exists()) << file.absolutePath().toStdString();
    EXPECT_EQ(DialogSupport::startFolder({}, moved), QUrl::fromLocalFile(file.absolutePath()));
    EXPECT_TRUE(QDir(DialogSupport::startFolder({}, {}).toLocalFile()).exists());
}

} // namespace
