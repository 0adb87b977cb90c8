#pragma once

#include "ui/catalogue/view_prompts.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace vellumora {

class ApiService;
class SnackBarHost;

// The page that turns a shared reading list into a collection: the list comes from a file or
// from the clipboard, the page previews it (or shows why it cannot be imported), the user picks
// the status the books get, and the import makes the collection. It closes with true after an
// import. Leaving the page does not stop an import under way; only its messages are dropped.
class ImportSharedListController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its route")
    // "start", "invalid", "preview" or "importing".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString validationError READ validationError NOTIFY changed)
    Q_PROPERTY(QString previewTitle READ previewTitle NOTIFY changed)
    Q_PROPERTY(QString previewDescription READ previewDescription NOTIFY changed)
    // -1 when the preview could not count the books.
    Q_PROPERTY(int bookCount READ bookCount NOTIFY changed)
    Q_PROPERTY(QString contributor READ contributor NOTIFY changed)
    // "owned", "to_read" or "wanting".
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY changed)
    // [{value, labelKey, icon}] in menu order.
    Q_PROPERTY(QVariantList statusOptions READ statusOptions CONSTANT)
    Q_PROPERTY(vellumora::ViewPrompts* prompts READ prompts CONSTANT)

public:
    struct Services
    {
        ApiService& api;
        SnackBarHost& snackBars;
        // The text of a key in the interface language, with its "{name}" values.
        std::function<QString(const QString& key, const std::vector<std::pair<QString, QString>>&)>
            translate;
        // The interface language code: titles and editions are chosen for it.
        std::function<QString()> language;
        // The clipboard's plain text.
        std::function<QString()> clipboardText;
        // The catalogue changed (books created, a collection made).
        std::function<void()> catalogueChanged;
        // Closes the page with the value.
        std::function<void(QVariant)> close;
    };

    explicit ImportSharedListController(Services services, QObject* parent = nullptr);

    QString view() const;
    QString validationError() const { return validationError_.value_or(QString()); }
    QString previewTitle() const;
    QString previewDescription() const;
    int bookCount() const;
    QString contributor() const;
    const QString& status() const { return status_; }
    void setStatus(const QString& status);
    static QVariantList statusOptions();
    ViewPrompts* prompts() const { return prompts_; }
    const std::optional<QString>& yamlText() const { return text_; }

    Q_INVOKABLE void pickFile();
    Q_INVOKABLE void pasteFromClipboard();
    Q_INVOKABLE void importCollection();
    // Back to the start: the list, its preview and its message go.
    Q_INVOKABLE void chooseDifferentFile();

    QCoro::Task<void> pickFileNow();
    // A file chosen in the dialog (a local file address or path).
    void readFile(const QString& address);
    void processYaml(const QString& list);
    QCoro::Task<void> importNow();

signals:
    void changed();

private:
    QString text(const char* key,
                 const std::vector<std::pair<QString, QString>>& params = {}) const;

    Services s_;
    ViewPrompts* prompts_;
    std::optional<QString> text_;
    QVariantMap preview_;
    std::optional<QString> validationError_;
    bool importing_ = false;
    QString status_ = QStringLiteral("wanting");
};

} // namespace vellumora
