#include "providers/book_refresh_notifier.h"

namespace vellumora {

void BookRefreshNotifier::refresh()
{
    ++refreshCount_;
    emit changed();
}

} // namespace vellumora
