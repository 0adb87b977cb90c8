#pragma once

#include "base/sql_values.h"

namespace vellumora::hub {

using base::bindOptional;
using base::optionalText;

} // namespace vellumora::hub
