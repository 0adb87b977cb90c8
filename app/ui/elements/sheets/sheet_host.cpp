/*
 * Keeps up to two stacked sheets, a base and one over it, in entries whose empty source means not
 * shown. show() clears the upper one before filling the base, and closing the base takes both.
 */
#include "ui/elements/sheets/sheet_host.h"

namespace vellumora {

SheetHost::SheetHost(QObject* parent) : QObject(parent) {}

SheetHost::~SheetHost()
{
    delete over_.controller;
    delete base_.controller;
}

void SheetHost::drop(Entry& entry)
{
    if (entry.controller)
        entry.controller->deleteLater();
    // Deletion is deferred, so without this the getters would still hand out the old controller
    // until the event loop runs.
    entry.controller = nullptr;
    entry.source.clear();
}

int SheetHost::place(Entry& entry, QUrl source, QObject* controller)
{
    drop(entry);
    entry.source = std::move(source);
    entry.controller = controller;
    if (controller)
        controller->setParent(this);
    // One counter serves both entries: base 1, over 2, next base 3, so a late closed(1) matches
    // neither.
    entry.serial = ++nextSerial_;
    emit changed();
    return entry.serial;
}

int SheetHost::show(QUrl source, QObject* controller)
{
    drop(over_);
    return place(base_, std::move(source), controller);
}

int SheetHost::showOver(QUrl source, QObject* controller)
{
    if (!showing())
        return show(std::move(source), controller);
    return place(over_, std::move(source), controller);
}

void SheetHost::dismiss()
{
    closed(base_.serial);
}

void SheetHost::closed(int serial)
{
    if (showingOver() && serial == over_.serial) {
        drop(over_);
        emit changed();
        return;
    }
    if (!showing() || serial != base_.serial)
        return;
    drop(over_);
    drop(base_);
    emit changed();
}

} // namespace vellumora
