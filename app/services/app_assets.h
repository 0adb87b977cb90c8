#pragma once

namespace vellumora {

// Registers the assets compiled into this static library (translation files, images). A linker
// drops the unreferenced resource object of a static library, so every reader of an asset calls
// this first; later calls do nothing.
void ensureAppAssets();

} // namespace vellumora
