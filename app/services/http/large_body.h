#pragma once

#include <QByteArray>

namespace vellumora {

// Gives `body` room for `bytes`. A body of many megabytes (a whole catalogue) is asked for in huge
// pages where the system lends them on request: filling it then costs a few dozen page faults
// instead of one per 4 KiB, which took a good part of receiving it.
void reserveBody(QByteArray& body, qint64 bytes);

} // namespace vellumora
