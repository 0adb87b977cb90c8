#pragma once

#include "ui/backup/loading_overlay.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace vellumora {

class ApiService;
class BookRefreshNotifier;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// Adds the books of a book list file (CSV, text or spreadsheet) through the API client's import,
// and tells the outcome in a snack bar. Lives as long as the window; never raises. Its spinner
// is its own slot, apart from the backup actions'. Once books came in, the shown lists read the
// catalogue again under the spinner, and the count is told only when they hold the new books: a
// list of 100,000 takes seconds to read, and the count never stands over the empty library.
class ImportActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(vellumora::LoadingOverlay* loading READ loading CONSTANT)

public:
    // How long the count waits for the lists at most.
    static constexpr std::chrono::milliseconds kListsWait{30'000};

    // `lists`: the notifier the book lists reload on; none leaves them to their next load.
    ImportActions(ApiService& api, const ThemeProvider& settings, SnackBarHost& snackBars,
                  ViewPrompts& prompts, BookRefreshNotifier* lists, QObject* parent = nullptr);

    LoadingOverlay* loading() { return &loading_; }

    Q_INVOKABLE void startImportCsv();
    QCoro::Task<void> importCsv();

private:
    QString text(const char* key) const;
    QString successText(qint64 imported) const;

    ApiService& api_;
    const ThemeProvider& settings_;
    SnackBarHost& snackBars_;
    ViewPrompts& prompts_;
    QPointer<BookRefreshNotifier> lists_;
    LoadingOverlay loading_;
};

} // namespace vellumora
