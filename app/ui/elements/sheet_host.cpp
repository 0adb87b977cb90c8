/*
 * Holds one sheet as an address, a controller and a serial; an empty address means none shows.
 */
#include "ui/elements/sheet_host.h"

namespace vellumora {

SheetHost::SheetHost(QObject* parent) : QObject(parent) {}

SheetHost::~SheetHost()
{
    delete controller_;
}

void SheetHost::show(QUrl source, QObject* controller)
{
    if (controller_)
        controller_->deleteLater();
    source_ = std::move(source);
    controller_ = controller;
    if (controller)
        controller->setParent(this);
    ++serial_;
    emit changed();
}

void SheetHost::dismiss()
{
    closed(serial_);
}

void SheetHost::closed(int serial)
{
    // A late report from a replaced sheet carries an old serial: after a second show(), closed(1)
    // no longer matches 2.
    if (serial != serial_ || !showing())
        return;
    if (controller_)
        controller_->deleteLater();
    controller_ = nullptr;
    source_.clear();
    emit changed();
}

} // namespace vellumora
