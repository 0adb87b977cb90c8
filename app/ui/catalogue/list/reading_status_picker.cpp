/*
 * Lets a coroutine wait for what the user does in the sheet. show fills the entries and suspends
 * on the answered signal; choose and dismiss both go through answer, which closes the sheet and
 * emits that signal with the serial of the current showing.
 */
#include "ui/catalogue/list/reading_status_picker.h"

#include "providers/theme_provider.h"
#include "rules/book_status.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace vellumora {

ReadingStatusPicker::ReadingStatusPicker(const ThemeProvider& settings, QObject* parent)
    : QObject(parent), settings_(settings)
{
}

QCoro::Task<std::optional<QString>> ReadingStatusPicker::show(std::optional<QString> current)
{
    // Answered while serial_ still names the earlier showing, so that show completes with none and
    // not with the new choice.
    if (open_)
        answer(false, {});
    const ReadingStatusPickerModel model(settings_.locale(), current,
                                         settings_.inventoryStatusesEnabled());
    title_ = model.title();
    entries_.clear();
    for (const auto& entry : model.entries()) {
        entries_ << QVariantMap{{"value", entry.status.value},
                                {"label", entry.status.label},
                                {"icon", entry.status.icon},
                                {"color", entry.status.color},
                                {"selected", entry.selected}};
    }
    const int serial = ++serial_;
    open_ = true;
    emit changed();
    QPointer<ReadingStatusPicker> self(this);
    while (true) {
        const auto result = co_await qCoro(this, &ReadingStatusPicker::answered);
        // Waiting again would use this, so a picker destroyed meanwhile ends the call with none.
        if (!self)
            co_return std::nullopt;
        const auto& [answeredSerial, chosen, value] = result;
        // The signal reaches every waiting show: one with serial 2 passes over an answer carrying
        // 1 and waits on.
        if (answeredSerial != serial)
            continue;
        co_return chosen ? std::optional<QString>(value) : std::nullopt;
    }
}

void ReadingStatusPicker::answer(bool chosen, const QString& value)
{
    // A second tap after the sheet has closed is dropped, so one showing is answered at most once.
    if (!open_)
        return;
    open_ = false;
    emit changed();
    emit answered(serial_, chosen, value);
}

void ReadingStatusPicker::choose(const QString& value)
{
    answer(true, value);
}

void ReadingStatusPicker::dismiss()
{
    answer(false, {});
}

QCoro::Task<std::optional<QString>> showReadingStatusPicker(ReadingStatusPicker& picker,
                                                            std::optional<QString> current)
{
    auto chosen = co_await picker.show(std::move(current));
    co_return chosen;
}

} // namespace vellumora
