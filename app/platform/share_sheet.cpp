#include "platform/share_sheet.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vellumora {

namespace {

std::unique_ptr<ShareSheet>& replacement()
{
    static std::unique_ptr<ShareSheet> instance;
    return instance;
}

} // namespace

ShareSheet& ShareSheet::instance()
{
    static ClipboardShareSheet clipboard;
    if (replacement())
        return *replacement();
    return clipboard;
}

void ShareSheet::replaceInstanceForTests(std::unique_ptr<ShareSheet> next)
{
    replacement() = std::move(next);
}

ShareSheet::Outcome ClipboardShareSheet::share(const QString& text, const QString&)
{
    QGuiApplication::clipboard()->setText(text);
    return Outcome::Copied;
}

} // namespace vellumora
