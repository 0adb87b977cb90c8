#pragma once

// ApiService tests in both modes against the real core, HTTP mode against the headless
// vellumora-core program of this build.

#include "app/support/core_modes_fixture.h"

namespace vellumora::testing {

class ApiCoreTest : public CoreModesTest
{
protected:
    ApiCoreTest() : CoreModesTest(HttpMode::Program) {}
};

} // namespace vellumora::testing
