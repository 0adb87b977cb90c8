#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

class QQuickWindow;

namespace vellumora {

class AppRouter;
class AppState;

// For the import memory benchmark (development builds only): from the first frame, goes to the
// settings, imports the book list file `file` through their import (the window's file picker
// answered with it), goes back to the library until its grid holds the new books, waits
// `settleMs` and logs one "Library import:" line with the resident memory (KiB) before the
// import, after it, once the grid shows the books and at the end, then ends the application.
class LibraryImportProbe : public QObject
{
public:
    LibraryImportProbe(QQuickWindow& window, AppState& state, AppRouter& router, QString file,
                       int settleMs, QObject* parent = nullptr);

    void firstFrameDrawn();

private:
    QCoro::Task<void> run();

    QPointer<QQuickWindow> window_;
    AppState& state_;
    AppRouter& router_;
    QString file_;
    int settleMs_;
    bool started_ = false;
};

} // namespace vellumora
