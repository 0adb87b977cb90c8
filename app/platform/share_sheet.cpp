#include "platform/share_sheet.h"

#include "services/app_exception.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>

namespace vellumora {

namespace {

std::unique_ptr<ShareSheet>& replacement()
{
    static std::unique_ptr<ShareSheet> instance;
    return instance;
}

DesktopShareSheet::Chooser& chooser()
{
    static DesktopShareSheet::Chooser installed;
    return installed;
}

QByteArray readShared(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") +
                           file.errorString());
    return file.readAll();
}

} // namespace

ShareSheet& ShareSheet::instance()
{
    static DesktopShareSheet desktop;
    if (replacement())
        return *replacement();
    return desktop;
}

void ShareSheet::replaceInstanceForTests(std::unique_ptr<ShareSheet> next)
{
    replacement() = std::move(next);
}

ShareSheet::Outcome DesktopShareSheet::share(const QString& text, const QString&)
{
    QGuiApplication::clipboard()->setText(text);
    return Outcome::Copied;
}

void DesktopShareSheet::setChooser(Chooser next)
{
    chooser() = std::move(next);
}

QCoro::Task<ShareSheet::Outcome> DesktopShareSheet::shareFile(QString path, QString subject,
                                                              QString)
{
    const QByteArray content = readShared(path);
    std::optional<FileShareChoice> choice = FileShareChoice{};
    if (const Chooser ask = chooser())
        choice = co_await ask(QFileInfo(path).fileName(), subject);
    if (!choice)
        co_return Outcome::Dismissed;
    if (choice->kind == FileShareChoice::Kind::CopyText) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(content));
        co_return Outcome::Copied;
    }
    QSaveFile out(choice->destination);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
        throw AppException(QStringLiteral("Cannot write ") + choice->destination +
                           QStringLiteral(": ") + out.errorString());
    co_return Outcome::Saved;
}

} // namespace vellumora
