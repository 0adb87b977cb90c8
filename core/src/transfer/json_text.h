#pragma once

#include "base/json_text.h"

namespace vellumora::core::transfer {

using base::appendJsonNumber;
using base::appendJsonString;

} // namespace vellumora::core::transfer
