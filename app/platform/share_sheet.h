#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellumora {

// The system's share sheet. On a platform without one the text goes to the clipboard instead
// and the caller tells the user so.
class ShareSheet
{
public:
    enum class Outcome { Shared, Copied, Saved, Dismissed };

    virtual ~ShareSheet() = default;

    virtual Outcome share(const QString& text, const QString& subject) = 0;
    // A file the caller wrote, with a subject and a line of text about it. Raises when the file
    // cannot be handed on.
    virtual QCoro::Task<Outcome> shareFile(QString path, QString subject, QString text) = 0;

    static ShareSheet& instance();
    // nullptr puts the platform adapter back.
    static void replaceInstanceForTests(std::unique_ptr<ShareSheet> replacement);
};

// What the user does with a shared file on the desktop: save a copy where they choose, or copy
// its text (a reading list's text can be pasted back by an import).
struct FileShareChoice
{
    enum class Kind { SaveAs, CopyText };
    Kind kind = Kind::CopyText;
    QString destination; // the file to write, for SaveAs
};

// This desktop has no share sheet: a text is copied; a file is saved or its text copied, as the
// user chooses in the interface's file share sheet.
class DesktopShareSheet : public ShareSheet
{
public:
    // Asks the user about a file (its suggested name and the subject); none when dismissed.
    using Chooser = std::function<QCoro::Task<std::optional<FileShareChoice>>(QString fileName,
                                                                              QString subject)>;

    Outcome share(const QString& text, const QString& subject) override;
    QCoro::Task<Outcome> shareFile(QString path, QString subject, QString text) override;

    // The interface installs its sheet; without one a file's text is copied.
    static void setChooser(Chooser chooser);
};

} // namespace vellumora
