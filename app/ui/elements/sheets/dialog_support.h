#pragma once

#include <QHash>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

// What the file pickers (FilePickerDialog) ask before they open the system's dialog, and how a
// typed path becomes the file they answer. Where no native dialog exists, Qt Quick builds its own
// from QML documents of its dialogs module; when one of the modules those need is missing, the
// dialog cannot be made, and opening it anyway ends the process. The answer is kept per engine
// (this is a singleton of one) and per kind; the reason of a refusal is logged once.
class DialogSupport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Whether a dialog of `kind` ("file", "folder", "color", "message" or "font") can be made in
    // the engine of `context`. False for another kind or an object outside an engine.
    Q_INVOKABLE bool canOpen(QObject* context, const QString& kind);

    // The file a typed path names: "~" stands for the home folder, and a relative path is taken
    // from it. An empty (or blank) text names none.
    Q_INVOKABLE static QUrl fileUrl(const QString& typed);
    // The local path of a file address, for a field to start from; empty for another address.
    Q_INVOKABLE static QString localPath(const QUrl& url);
    // The folder a dialog opens in: `folder` when given, else the one holding `file`, else the
    // documents folder (the home folder where there is none), never the working directory.
    Q_INVOKABLE static QUrl startFolder(const QUrl& folder, const QUrl& file);
    // The file a save dialog offers: `file`, or its name in startFolder() when its own folder
    // does not exist (Qt's dialog would list another folder under that one's name).
    Q_INVOKABLE static QUrl offeredFile(const QUrl& file);

    // Qt Quick's own file dialog, shown in the window of `context`, lays each file's size and date
    // out in the width of its filter box: in a narrow window the two are drawn over each other.
    // Its rows are given the list's width instead, now and as rows are made.
    Q_INVOKABLE static void fitFileRows(QQuickItem* context);

private:
    QHash<QString, bool> known_;
};

} // namespace vellumora
