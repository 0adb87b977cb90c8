/*
 * Answers every photo request with an exception, which travels through the returned task because
 * the unreachable co_return makes takePhoto a coroutine.
 */
#include "platform/camera/camera.h"

#include <stdexcept>

namespace vellumora {

QCoro::Task<std::optional<QString>> NoCamera::takePhoto(QSize, int)
{
    throw std::runtime_error("No camera on this device");
    co_return std::nullopt;
}

NoCamera& NoCamera::instance()
{
    static NoCamera camera;
    return camera;
}

} // namespace vellumora
