#include "ui/backup/loading_overlay.h"

namespace vellumora {

void LoadingOverlay::show()
{
    if (showing_)
        return;
    showing_ = true;
    emit changed();
}

void LoadingOverlay::hide()
{
    if (!showing_)
        return;
    showing_ = false;
    emit changed();
}

} // namespace vellumora
