#pragma once

namespace vellumora {

class AppState;
class OverlayBookCelebrations;
class ScreenRegistry;

// The gamification area's screens: the animations test screen.
void registerGamificationScreens(ScreenRegistry& screens, AppState& state);

// The celebrations of a book screen on the shell's stack of pages (`inShell`) or the window's;
// the caller parents it to the screen's controller.
OverlayBookCelebrations* makeBookCelebrations(AppState& state, bool inShell);

} // namespace vellumora
