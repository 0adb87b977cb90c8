#pragma once

#include "platform/camera/image_file_picker.h"

#include <QPointer>

namespace vellumora {

class ViewPrompts;

// The image file dialog of a screen's view: asks its prompts for "chooseImageFile", which the
// view answers with the chosen file's address.
class ViewImageFilePicker : public ImageFilePicker
{
public:
    explicit ViewImageFilePicker(ViewPrompts& prompts);

    QCoro::Task<std::optional<QString>> pickImageFile() override;

private:
    QPointer<ViewPrompts> prompts_;
};

} // namespace vellumora
