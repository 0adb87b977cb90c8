/*
 * Each timeout of a zero-interval, single-shot timer builds one slice and arms the timer again
 * while objects remain; once idle, a count above zero wakes it.
 */
#include "ui/frame/startup/incubation_pacer.h"

namespace vellumora {

IncubationPacer::IncubationPacer(int sliceMs, QObject* parent) : QObject(parent), sliceMs_(sliceMs)
{
    next_.setSingleShot(true);
    next_.setInterval(0);
    connect(&next_, &QTimer::timeout, this, &IncubationPacer::slice);
}

void IncubationPacer::incubatingObjectCountChanged(int count)
{
    if (count > 0 && !next_.isActive())
        next_.start();
}

void IncubationPacer::slice()
{
    incubateFor(sliceMs_);
    if (incubatingObjectCount() > 0)
        next_.start();
}

} // namespace vellumora
