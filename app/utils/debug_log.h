#pragma once

#include <QDebug>
#include <QString>

namespace vellumora::logging {

// Writes `line` to the debug log as it is (no quotes, no escapes).
inline void log(const QString& line)
{
    qDebug().noquote() << line;
}

} // namespace vellumora::logging
