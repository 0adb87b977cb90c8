#pragma once

#include "ui/backup/loading_overlay.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vellumora {

class ApiService;
class SnackBarHost;
class ThemeProvider;
class ViewPrompts;

// Adds the books of a book list file (CSV, text or spreadsheet) through the API client's import,
// and tells the outcome in a snack bar. Lives as long as the window; never raises. Its spinner
// is its own slot, apart from the backup actions'.
class ImportActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application state")
    Q_PROPERTY(vellumora::LoadingOverlay* loading READ loading CONSTANT)

public:
    ImportActions(ApiService& api, const ThemeProvider& settings, SnackBarHost& snackBars,
                  ViewPrompts& prompts, QObject* parent = nullptr);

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
    LoadingOverlay loading_;
};

} // namespace vellumora
