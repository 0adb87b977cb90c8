/*
 * Stores a text role's font, colour and line height, signalling once after all three are in place.
 */
#include "ui/theme/text/theme_text_style.h"

namespace vellumora {

void ThemeTextStyle::set(const QFont& font, const QColor& color, double lineHeight)
{
    if (font == font_ && color == color_ && lineHeight == lineHeight_)
        return;
    font_ = font;
    color_ = color;
    lineHeight_ = lineHeight;
    emit changed();
}

} // namespace vellumora
