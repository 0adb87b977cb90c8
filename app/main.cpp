/*
 * Picks the media backend before the application runs, then hands its result to exitAfterTeardown.
 */
#include "platform/audio/media_backend.h"
#include "ui/frame/startup/application.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vellumora_UiPlugin)

int main(int argc, char* argv[])
{
    vellumora::preferFfmpegMediaBackend();
    vellumora::exitAfterTeardown(vellumora::runApplication(argc, argv));
}
