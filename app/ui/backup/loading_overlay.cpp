#include "ui/backup/loading_overlay.h"

namespace vellumora {

quint64 LoadingOverlay::show(QString stopKey)
{
    if (showing_)
        return run_;
    showing_ = true;
    stopKey_ = std::move(stopKey);
    ++run_;
    emit changed();
    return run_;
}

void LoadingOverlay::hide()
{
    if (!showing_)
        return;
    showing_ = false;
    emit changed();
}

void LoadingOverlay::hide(quint64 run)
{
    // A run the user stopped waiting for is over for the veil: another may show it now.
    if (run == run_)
        hide();
}

void LoadingOverlay::stopWaiting()
{
    if (!showing_)
        return;
    stoppedRun_ = run_;
    hide();
}

} // namespace vellumora
