// Every QML module the interface imports, and every module Qt's own components load at run time
// for them, loads in the real engine. Qt resolves an import only when a document that names it is
// compiled: a module missing from the machine shows as a warning when that screen or dialog first
// opens (the non-native file dialog needs Qt.labs.folderlistmodel, which nothing of ours names),
// so a missing package would otherwise pass every other test.

#include "support/build_tree.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;

// The modules one document names: `import Name` and `import Name 2.15` at the start of a line
// (an indented one is an example in a comment), not `import "folder"` nor a script import.
std::set<QString> importsIn(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^import\s+([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)*))"),
        QRegularExpression::MultilineOption);
    std::set<QString> modules;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        modules.insert(it.next().captured(1));
    return modules;
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Where the engine finds a module on disk; empty for one that lives in resources (ours).
QString moduleFolder(const QQmlEngine& engine, const QString& module)
{
    const QString relative = QString(module).replace(QLatin1Char('.'), QLatin1Char('/'));
    for (const QString& base : engine.importPathList()) {
        const QString folder = base + QLatin1Char('/') + relative;
        if (QFile::exists(folder + QStringLiteral("/qmldir")))
            return folder;
    }
    return {};
}

// What loading `module` (found in `folder`) brings in: the qmldir's `import` and `depends` lines
// (not the optional ones), the imports of its documents and of those in sub-folders without a
// module of their own (file selectors such as +Material; not "designer", which only Qt's design
// tools read), and its "impl", "quickimpl" and "private" sub-modules, which its C++ part loads
// (the dialogs' QML implementations live there).
std::set<QString> dependenciesOf(const QString& module, const QString& folder)
{
    std::set<QString> found;
    static const QRegularExpression qmldirLine(
        QStringLiteral(R"(^\s*(?:import|depends)\s+([A-Za-z_][A-Za-z0-9_.]*))"),
        QRegularExpression::MultilineOption);
    for (auto it = qmldirLine.globalMatch(readText(folder + QStringLiteral("/qmldir")));
         it.hasNext();)
        found.insert(it.next().captured(1));

    const auto scan = [&found](const auto& self, const QDir& dir) -> void {
        for (const QString& file : dir.entryList({QStringLiteral("*.qml")}, QDir::Files))
            found.merge(importsIn(readText(dir.filePath(file))));
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (sub != QLatin1String("designer") &&
                !QFile::exists(dir.filePath(sub) + QStringLiteral("/qmldir")))
                self(self, QDir(dir.filePath(sub)));
    };
    scan(scan, QDir(folder));
    for (const QString& sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if ((sub.endsWith(QLatin1String("impl")) || sub == QLatin1String("private")) &&
            QFile::exists(folder + QLatin1Char('/') + sub + QStringLiteral("/qmldir")))
            found.insert(module + QLatin1Char('.') + sub);
    return found;
}

} // namespace

TEST(QmlImports, EveryModuleTheInterfaceLoadsIsInstalled)
{
    QQmlEngine engine;
    // Module -> the module (or our folder) that needs it, for the failure message.
    std::map<QString, QString> neededBy;
    const fs::path ui = vellumora::testing::sourceDir() / "app" / "ui";
    for (const auto& entry : fs::recursive_directory_iterator(ui))
        if (entry.path().extension() == ".qml")
            for (const QString& name :
                 importsIn(readText(QString::fromStdString(entry.path().string()))))
                neededBy.emplace(name, QStringLiteral("app/ui"));
    ASSERT_TRUE(neededBy.contains(QStringLiteral("QtQuick.Dialogs")));

    std::vector<QString> pending;
    for (const auto& [name, by] : neededBy)
        pending.push_back(name);
    while (!pending.empty()) {
        const QString module = pending.back();
        pending.pop_back();
        const QString folder = moduleFolder(engine, module);
        if (folder.isEmpty())
            continue;
        for (const QString& name : dependenciesOf(module, folder))
            if (neededBy.emplace(name, module).second)
                pending.push_back(name);
    }
    // Reached through QtQuick.Dialogs' folder: nothing of ours names it.
    ASSERT_TRUE(neededBy.contains(QStringLiteral("QtQuick.Dialogs.quickimpl")));

    QStringList missing;
    for (const auto& [module, by] : neededBy) {
        QQmlComponent component(&engine);
        component.setData("import " + module.toUtf8() + "\nimport QtQml\nQtObject {}\n",
                          QUrl(QStringLiteral("qrc:/imports-check.qml")));
        if (!component.isReady())
            missing << module + QStringLiteral(" (needed by ") + by + QStringLiteral("): ") +
                           component.errorString().trimmed();
    }
    EXPECT_TRUE(missing.isEmpty()) << "QML modules that do not load (scripts/setup installs "
                                      "their packages):\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}
