#pragma once

#include "support/scoped_connection.h"
#include "ui/catalogue/view_prompts.h"

#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>

namespace vellumora::testing {

using PromptAnswer = std::function<QVariant(const QString& kind, const QVariantMap& args)>;

// Answers every question of `prompts` with what `answer` gives at the time (none: dismissed),
// noting the kinds asked and the last question's arguments, until the answer goes out of scope.
inline ScopedConnection answerPromptsOf(ViewPrompts* prompts, const PromptAnswer& answer,
                                        QStringList& asked, QVariantMap& lastArgs)
{
    return connectInScope(prompts, &ViewPrompts::requested,
                          [&, prompts](int serial, const QString& kind, const QVariantMap& args) {
                              asked.append(kind);
                              lastArgs = args;
                              const QVariant value = answer ? answer(kind, args) : QVariant();
                              QMetaObject::invokeMethod(
                                  prompts,
                                  [=] {
                                      if (value.isValid())
                                          prompts->answer(serial, value);
                                      else
                                          prompts->dismiss(serial);
                                  },
                                  Qt::QueuedConnection);
                          });
}

// Runs `then` once the answer given now reached the screen that asked and the screen went on to
// its next wait: the answer is delivered on one turn of the event loop and resumes the asker on
// the next.
inline void onceTheAnswerIsTaken(std::function<void()> then)
{
    QTimer::singleShot(0,
                       [then] { QTimer::singleShot(0, [then] { QTimer::singleShot(0, then); }); });
}

} // namespace vellumora::testing
