/*
 * Asks the view for an image file and returns its path, or no value when the prompts are gone or
 * the answer is missing or empty.
 */
#include "ui/catalogue/covers/view_image_file_picker.h"

#include "ui/catalogue/view_prompts.h"

#include <QUrl>

namespace vellumora {

ViewImageFilePicker::ViewImageFilePicker(ViewPrompts& prompts) : prompts_(&prompts) {}

QCoro::Task<std::optional<QString>> ViewImageFilePicker::pickImageFile()
{
    if (!prompts_)
        co_return std::nullopt;
    const auto answer = co_await prompts_->ask(QStringLiteral("chooseImageFile"));
    if (!answer)
        co_return std::nullopt;
    const QUrl url = answer->toUrl();
    // A file URL becomes a local path; other answers are kept as text.
    QString path = url.isLocalFile() ? url.toLocalFile() : answer->toString();
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

} // namespace vellumora
