#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace vellumora {

// The system's way of choosing one image file (a file dialog on the desktop).
class ImageFilePicker
{
public:
    virtual ~ImageFilePicker() = default;

    // The chosen file's path, or none when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> pickImageFile() = 0;
};

} // namespace vellumora
