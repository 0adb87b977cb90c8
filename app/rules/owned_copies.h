#pragma once

#include "models/books/copy.h"

#include <QList>

namespace vellumora::OwnedCopies {

// What "owned" means for a book's copies, shared by every place that switches it.
//
// A borrowed copy is someone else's book, a lent copy stands for a running loan, and a temporary
// copy stands in for a loan too: none of them is ownership, so switching "owned" never takes them
// away, and none but a lent copy counts as the user's own.

// The copies that go when "owned" went from on to off: none otherwise. Copies without an id (not
// stored) are left out.
QList<Copy> copiesToRemove(bool ownedBefore, bool ownedNow, const QList<Copy>& copies);

// Whether one of the copies is the user's own: not borrowed and not temporary. A book that gets
// "owned" receives a copy only when it has none of its own.
bool hasOwnCopy(const QList<Copy>& copies);

} // namespace vellumora::OwnedCopies
