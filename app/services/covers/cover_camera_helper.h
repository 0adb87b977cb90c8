#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace vellumora {

class Camera;
class ImageFilePicker;

// Stores a photographed or picked image as a book's cover file: "<covers folder>/<book id>.jpg",
// or "temp_<uuid>.jpg" before the book exists (the folder is CoverSource's). Decoding, fitting and
// encoding run on the thread pool (CoverImagePipeline); the event loop only waits.
class CoverCameraHelper
{
public:
    CoverCameraHelper(Camera& camera, ImageFilePicker& files);

    bool isCameraAvailable() const;
    // The stored file's path, or none when the user cancelled. Picker, file and decoding failures
    // reach the caller (decoding as CoverFormatError).
    QCoro::Task<std::optional<QString>> takePhotoAndSave(std::optional<std::int64_t> bookId = {});
    QCoro::Task<std::optional<QString>>
    pickFromGalleryAndSave(std::optional<std::int64_t> bookId = {});

    // The pipeline on an image file already at hand; answers the stored file's path. It needs
    // no helper: a pick resumes here after the page that owned the helper may have closed.
    static QCoro::Task<QString> saveCoverFrom(QString imagePath,
                                              std::optional<std::int64_t> bookId);

    // Renames a temporary cover to "<book id>.jpg" in the same folder; none when it is gone.
    QCoro::Task<std::optional<QString>> renameTempCover(QString tempPath, std::int64_t bookId);
    // Deletes a temporary cover of a book that was never saved; failures are only logged.
    QCoro::Task<void> cleanupTempCover(std::optional<QString> path);

    // Only files inside the covers folder are ever deleted or replaced as covers.
    static bool isInsideCoversFolder(const QString& path);

private:
    static QString fileNameFor(std::optional<std::int64_t> bookId);

    Camera& camera_;
    ImageFilePicker& files_;
};

} // namespace vellumora
