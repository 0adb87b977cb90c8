#pragma once

// Whether a page has come to rest: nothing under it still fading, moving or loading. A picture
// taken before that shows a state between two (a sheet half faded out, a cover half faded in),
// and which one depends on how busy the machine is. Test tooling.
//
// Still moving: a running animation of a finite number of loops, a Behavior's among them (one
// looping for ever, such as a busy indicator's, never ends and is no reason to wait), a running
// transition, a flickable still moving, a loader or an image still loading. Items that are not
// shown, and what lies under them, are left out.

#include <QStringList>

class QQuickItem;

namespace vellumora::screens {

// What is still in motion under `root`, each as its type and nearest object name; empty once the
// page is at rest.
QStringList stillMoving(QQuickItem* root);

} // namespace vellumora::screens
