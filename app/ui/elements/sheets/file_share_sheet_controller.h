#pragma once

#include "platform/share_sheet.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

class SheetHost;

// The desktop's share sheet for a file: save a copy where the user chooses ("Save as…", the
// file's own name suggested in the documents folder) or copy its text. The sheet gives the
// choice; the share sheet adapter does the rest.
class FileShareSheetController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the desktop share sheet")
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(QString subject READ subject CONSTANT)
    Q_PROPERTY(QUrl suggestedFile READ suggestedFile CONSTANT)
    Q_PROPERTY(QUrl suggestedFolder READ suggestedFolder CONSTANT)

public:
    // `close` closes the sheet once a choice is made.
    FileShareSheetController(QString fileName, QString subject, std::function<void()> close,
                             QObject* parent = nullptr);
    // A sheet closed without a choice gives none.
    ~FileShareSheetController() override;

    // Shows the sheet over the current page; completes with the choice, or none when the sheet
    // closes without one.
    static QCoro::Task<std::optional<FileShareChoice>> ask(SheetHost& sheets, QString fileName,
                                                           QString subject);

    const QString& fileName() const { return fileName_; }
    const QString& subject() const { return subject_; }
    QUrl suggestedFile() const;
    QUrl suggestedFolder() const;

    Q_INVOKABLE void copyText();
    // The file chosen in the save dialog.
    Q_INVOKABLE void saveTo(const QUrl& file);

    struct State
    {
        std::optional<FileShareChoice> choice;
        bool done = false;
        std::coroutine_handle<> waiter;
    };
    const std::shared_ptr<State>& state() const { return state_; }

private:
    void finish(std::optional<FileShareChoice> choice);

    QString fileName_;
    QString subject_;
    std::function<void()> close_;
    std::shared_ptr<State> state_;
};

} // namespace vellumora
