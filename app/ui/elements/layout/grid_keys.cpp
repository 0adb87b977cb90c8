/*
 * Maps a navigation key to an index within the list, so any result but -1 can be used directly.
 */
#include "ui/elements/layout/grid_keys.h"

#include <algorithm>

namespace vellumora {

int GridKeys::target(int key, int current, int count, int perPage)
{
    if (count <= 0)
        return -1;
    // No current item (-1) counts as item 0: with 10 items and 4 per page, Page Down gives 4.
    const int from = std::clamp(current, 0, count - 1);
    const int page = std::max(1, perPage);
    switch (key) {
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    case Qt::Key_PageDown:
        return std::min(count - 1, from + page);
    case Qt::Key_PageUp:
        return std::max(0, from - page);
    default:
        return -1;
    }
}

} // namespace vellumora
