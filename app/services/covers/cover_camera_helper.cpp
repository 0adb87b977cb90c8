/*
 * Brings an image from the camera or the file picker into the covers folder. Both sources yield a
 * path that goes to saveCoverFrom(), which chooses the target name, runs storeCover() on the
 * thread pool and rethrows its failure to the awaiting caller. A cover saved without a book id
 * gets a temporary name, which renameTempCover() later turns into the book's own or
 * cleanupTempCover() deletes. Those two act only on paths inside the covers folder.
 */
#include "services/covers/cover_camera_helper.h"

#include "platform/camera/camera.h"
#include "platform/camera/image_file_picker.h"
#include "services/covers/cover_image_pipeline.h"
#include "utils/covers/cover_source.h"
#include "utils/files/picked_file.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <unistd.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace vellumora {

namespace {

// Reads, converts and writes one cover on the thread pool; errors come back as a pointer.
std::pair<QString, std::exception_ptr> storeCover(const QString& source, const QString& folder,
                                                  const QString& target)
{
    // QtConcurrent passes on an exception that does not derive from QException as
    // QUnhandledException. Carrying the pointer in the result lets the caller rethrow the original
    // type, such as CoverFormatError.
    try {
        if (!QDir().mkpath(folder))
            throw std::runtime_error("Could not create the covers folder " + folder.toStdString());
        // A picture far beyond any photo is refused before it is read.
        const QByteArray jpeg =
            CoverImagePipeline::process(PickedFile::read(source, PickedFile::kMaxCoverImageBytes));
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failure before that leaves an existing cover as it was.
        QSaveFile out(target);
        // A short write counts as a failure too. flush() has to come before fsync(), which covers
        // only bytes already handed to the descriptor, and both come before commit() so that the
        // rename does not get ahead of the contents.
        if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size() || !out.flush())
            throw std::runtime_error("Could not write " + target.toStdString() + ": " +
                                     out.errorString().toStdString());
        ::fsync(out.handle());
        if (!out.commit())
            throw std::runtime_error("Could not write " + target.toStdString() + ": " +
                                     out.errorString().toStdString());
        return {target, nullptr};
    } catch (...) {
        return {{}, std::current_exception()};
    }
}

} // namespace

CoverCameraHelper::CoverCameraHelper(Camera& camera, ImageFilePicker& files)
    : camera_(camera), files_(files)
{
}

bool CoverCameraHelper::isCameraAvailable() const
{
    return camera_.isAvailable();
}

QString CoverCameraHelper::fileNameFor(std::optional<std::int64_t> bookId)
{
    // Book 42 maps to "42.jpg", so saving again replaces its cover; without an id each call gets a
    // fresh UUID and unsaved books cannot collide.
    const QString name = bookId ? QString::number(*bookId)
                                : "temp_" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return CoverSource::coversFolder() + '/' + name + QStringLiteral(".jpg");
}

QCoro::Task<QString> CoverCameraHelper::saveCoverFrom(QString imagePath,
                                                      std::optional<std::int64_t> bookId)
{
    const QString target = fileNameFor(bookId);
    // The future is bound first: GCC 12 may destroy a temporary co_await operand twice.
    QFuture<std::pair<QString, std::exception_ptr>> storing =
        QtConcurrent::run(storeCover, imagePath, CoverSource::coversFolder(), target);
    // Suspends until the worker is done. QtConcurrent::run copied the arguments, so the worker
    // does not depend on the strings of this coroutine.
    auto stored = co_await storing;
    if (stored.second)
        std::rethrow_exception(stored.second);
    co_return stored.first;
}

QCoro::Task<std::optional<QString>>
CoverCameraHelper::takePhotoAndSave(std::optional<std::int64_t> bookId)
{
    // The size limit is the pipeline's own, so the camera is not asked for more pixels than the
    // stored cover may have.
    const auto photo = co_await camera_.takePhoto(
        QSize(CoverImagePipeline::kMaxWidth, CoverImagePipeline::kMaxHeight), 85);
    // A cancelled photo ends here, before any file in the covers folder is touched.
    if (!photo)
        co_return std::nullopt;
    QString path = co_await saveCoverFrom(*photo, bookId);
    co_return path;
}

QCoro::Task<std::optional<QString>>
CoverCameraHelper::pickFromGalleryAndSave(std::optional<std::int64_t> bookId)
{
    const auto picked = co_await files_.pickImageFile();
    if (!picked)
        co_return std::nullopt;
    QString path = co_await saveCoverFrom(*picked, bookId);
    co_return path;
}

QCoro::Task<std::optional<QString>> CoverCameraHelper::renameTempCover(QString tempPath,
                                                                       std::int64_t bookId)
{
    // Both checks come before the removal below, so a vanished or foreign path cannot cost the
    // book its present cover.
    if (!QFileInfo::exists(tempPath) || !isInsideCoversFolder(tempPath))
        co_return std::nullopt;
    // Built from the temporary file's own folder, which keeps the rename within one directory:
    // "temp_<uuid>.jpg" with id 42 becomes "42.jpg" beside it.
    const QString target =
        QFileInfo(tempPath).absolutePath() + '/' + QString::number(bookId) + QStringLiteral(".jpg");
    // QFile::rename() does not overwrite, so an older cover of this book must go first; the result
    // is ignored because there is often none.
    QFile::remove(target);
    if (!QFile::rename(tempPath, target))
        throw std::runtime_error("Could not rename " + tempPath.toStdString());
    co_return target;
}

QCoro::Task<void> CoverCameraHelper::cleanupTempCover(std::optional<QString> path)
{
    // No path, or a file already gone, means there is nothing to clean up.
    if (!path || !QFileInfo::exists(*path))
        co_return;
    if (!isInsideCoversFolder(*path)) {
        qDebug().noquote() << "Failed to clean up temp cover: " + *path +
                                  " is not in the covers folder";
        co_return;
    }
    QFile file(*path);
    if (!file.remove())
        qDebug().noquote() << "Failed to clean up temp cover: " + file.errorString();
}

bool CoverCameraHelper::isInsideCoversFolder(const QString& path)
{
    return CoverSource::isInsideCoversFolder(path);
}

} // namespace vellumora
