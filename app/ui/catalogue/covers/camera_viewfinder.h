#pragma once

#include "platform/camera/camera_shot.h"

#include <QtQml/qqml.h>

namespace vellumora {

class SheetHost;

// The camera's photo session as the viewfinder sheet sees it (the class lives with the camera).
struct CameraShotForeign
{
    Q_GADGET
    QML_FOREIGN(vellumora::CameraShot)
    QML_NAMED_ELEMENT(CameraShot)
    QML_UNCREATABLE("Made by the camera")
};

// Shows `shot` in the viewfinder sheet, which takes it over. A photo taken or cancelled closes
// the sheet; closing the sheet cancels the photo.
void showCameraViewfinder(SheetHost& sheets, CameraShot* shot);

} // namespace vellumora
