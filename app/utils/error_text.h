#pragma once

#include <QString>

#include <exception>

namespace vellumora::error_text {

// The message of a caught exception as it is shown.
inline QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace vellumora::error_text
