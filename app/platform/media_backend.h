#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vellumora {

// Qt Multimedia's ffmpeg backend plays audio and reads cameras here; the default GStreamer one
// finds none of its elements. Call before the application object exists; a value set outside
// wins.
inline void preferFfmpegMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

} // namespace vellumora
