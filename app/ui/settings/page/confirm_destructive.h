#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace vellumora {

class ViewPrompts;

// The one alert that confirms a step that removes something: the title and body keys' texts, a
// cancel button and the action key's button in the error colours. True only when that button
// was pressed; any other way of closing it is false.
QCoro::Task<bool> confirmDestructiveAction(ViewPrompts& prompts, QString actionKey, QString bodyKey,
                                           QString titleKey);

} // namespace vellumora
