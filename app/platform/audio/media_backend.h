#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace vellumora {

// Qt Multimedia's ffmpeg backend plays audio and reads cameras here; the default GStreamer one
// finds none of its elements. Call before the application object exists; a value set outside
// wins.
inline void preferFfmpegMediaBackend()
{
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

// Ends the process once the program's own teardown is done (the application object, and with it
// the core, released). Qt Multimedia's sound-server client drops its connection from a static
// destructor without holding its event thread's lock: a server event then in flight (a stream or
// the sink changing state, as right after playback stops, or any other program's sound) makes
// that thread crash the process on its way out. Nothing is left to run but library destructors,
// so they are skipped.
[[noreturn]] inline void exitAfterTeardown(int status)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace vellumora
