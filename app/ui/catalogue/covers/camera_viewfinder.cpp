/*
 * Opens the viewfinder sheet for a camera shot and closes it once the shot finishes, unless the
 * host shows another controller by then.
 */
#include "ui/catalogue/covers/camera_viewfinder.h"

#include "ui/elements/sheets/sheet_host.h"

namespace vellumora {

void showCameraViewfinder(SheetHost& sheets, CameraShot* shot)
{
    SheetHost* host = &sheets;
    host->show(QUrl(QStringLiteral("qrc:/Vellumora/Ui/ui/catalogue/covers/CameraShotSheet.qml")),
               shot);
    QObject::connect(shot, &CameraShot::finished, host, [host, shot] {
        if (host->controller() == shot)
            host->dismiss();
    });
}

} // namespace vellumora
