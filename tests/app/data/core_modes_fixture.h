#pragma once

#include "app/support/core_modes_fixture.h"
