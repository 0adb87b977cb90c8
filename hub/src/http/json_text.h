#pragma once

#include "base/json_text.h"

namespace vellumora::hub {

using base::appendJsonOptional;
using base::appendJsonString;

} // namespace vellumora::hub
