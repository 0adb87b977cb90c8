#pragma once

#include "platform/camera/camera.h"

#include <stdexcept>

namespace vellumora::testing {

// A camera whose every photo is the same still picture, or a cancel, or a failure.
class StillCamera : public Camera
{
public:
    explicit StillCamera(QString picture) : picture_(std::move(picture)) {}

    bool isAvailable() const override { return true; }
    QCoro::Task<std::optional<QString>> takePhoto(QSize maxSize, int quality) override
    {
        asked = maxSize;
        askedQuality = quality;
        ++photos;
        if (fail)
            throw std::runtime_error("The camera failed");
        std::optional<QString> answer;
        if (!cancel)
            answer = picture_;
        co_return answer;
    }

    bool cancel = false;
    bool fail = false;
    int photos = 0;
    QSize asked;
    int askedQuality = 0;

private:
    QString picture_;
};

} // namespace vellumora::testing
