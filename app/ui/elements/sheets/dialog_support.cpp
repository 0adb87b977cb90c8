#include "ui/elements/sheets/dialog_support.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QStandardPaths>

namespace vellumora {

namespace {

// The QML implementation Qt Quick's dialogs module loads for each kind when the platform has no
// native dialog of it.
QString implementationOf(const QString& kind)
{
    static const QHash<QString, QString> files{
        {QStringLiteral("file"), QStringLiteral("File")},
        {QStringLiteral("folder"), QStringLiteral("Folder")},
        {QStringLiteral("color"), QStringLiteral("Color")},
        {QStringLiteral("message"), QStringLiteral("Message")},
        {QStringLiteral("font"), QStringLiteral("Font")}};
    const auto it = files.constFind(kind);
    if (it == files.cend())
        return {};
    return QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/") + *it +
           QStringLiteral("Dialog.qml");
}

} // namespace

bool DialogSupport::canOpen(QObject* context, const QString& kind)
{
    const auto known = known_.constFind(kind);
    if (known != known_.cend())
        return *known;
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    const QString implementation = implementationOf(kind);
    if (!engine || implementation.isEmpty())
        return false;
    // The dialogs module first: its library holds the implementations, and loading it makes
    // them reachable. Then the document Qt Quick would load. A platform with a native dialog
    // never loads that one: there a refusal only means the typed path serves where the native
    // dialog would have.
    QQmlComponent module(engine);
    module.setData("import QtQuick.Dialogs\nimport QtQml\nQtObject {}\n",
                   QUrl(QStringLiteral("qrc:/dialog-support.qml")));
    QString problem = module.isReady() ? QString() : module.errorString();
    if (problem.isEmpty()) {
        QQmlComponent component(engine, QUrl(implementation));
        if (!component.isReady())
            problem = component.errorString();
    }
    const bool ready = problem.isEmpty();
    if (!ready)
        qDebug().noquote()
            << "Dialogs: the " + kind +
                   " dialog cannot be made on this system, a typed path stands in: " +
                   problem.trimmed();
    known_.insert(kind, ready);
    return ready;
}

QUrl DialogSupport::fileUrl(const QString& typed)
{
    QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QDir::isRelativePath(path))
        path = QDir::home().filePath(path);
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

QString DialogSupport::localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

QUrl DialogSupport::offeredFile(const QUrl& file)
{
    if (!file.isLocalFile())
        return file;
    const QFileInfo info(file.toLocalFile());
    if (info.absoluteDir().exists())
        return file;
    return QUrl::fromLocalFile(QDir(startFolder({}, {}).toLocalFile()).filePath(info.fileName()));
}

QUrl DialogSupport::startFolder(const QUrl& folder, const QUrl& file)
{
    if (folder.isLocalFile() && QDir(folder.toLocalFile()).exists())
        return folder;
    if (file.isLocalFile()) {
        const QString holder = QFileInfo(file.toLocalFile()).absolutePath();
        if (QDir(holder).exists())
            return QUrl::fromLocalFile(holder);
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QUrl::fromLocalFile(QDir(documents).exists() ? documents : QDir::homePath());
}

namespace {

// Qt's name of the file list in its dialog's QML.
constexpr auto kFileList = "fileDialogListView";

QQuickItem* findShown(QQuickItem* item, QLatin1String name)
{
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findShown(child, name))
            return found;
    return nullptr;
}

void fitRowsOf(QQuickItem* list)
{
    const auto content = list->property("contentItem").value<QQuickItem*>();
    if (!content)
        return;
    const int width = int(list->width());
    for (QQuickItem* row : content->childItems())
        if (QQmlProperty detail(row, QStringLiteral("fileDetailRowWidth"));
            detail.isValid() && detail.read().toInt() != width)
            // Written as QML writes it: the row's binding to the filter box goes.
            detail.write(width);
}

} // namespace

void DialogSupport::fitFileRows(QQuickItem* context)
{
    QQuickWindow* window = context ? context->window() : nullptr;
    // The window's root item: the pages and, above them, the popups' layer.
    QQuickItem* root = window ? window->contentItem() : nullptr;
    QQuickItem* list = root ? findShown(root, QLatin1String(kFileList)) : nullptr;
    if (!list)
        return;
    fitRowsOf(list);
    if (list->property("vellumoraFitted").toBool())
        return;
    list->setProperty("vellumoraFitted", true);
    const auto content = list->property("contentItem").value<QQuickItem*>();
    QPointer<QQuickItem> guarded(list);
    const auto refit = [guarded] {
        if (guarded)
            fitRowsOf(guarded);
    };
    QObject::connect(list, &QQuickItem::widthChanged, list, refit);
    if (content)
        QObject::connect(content, &QQuickItem::childrenChanged, list, refit);
}

} // namespace vellumora
