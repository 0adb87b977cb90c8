#pragma once

// Paths below the build and source folders of this build, as Qt strings.

#include "support/build_tree.h"

#include <QString>

namespace vellumora::testing {

inline QString buildPath(const QString& relative)
{
    return QString::fromStdString((buildDir() / relative.toStdString()).string());
}

inline QString sourcePath(const QString& relative)
{
    return QString::fromStdString((sourceDir() / relative.toStdString()).string());
}

} // namespace vellumora::testing
