#pragma once

#include "ui/catalogue/search/edition_picker_model.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>

namespace vellumora {

class SearchCache;
class TimerScheduler;

// What the title completion reaches: the online search (completion mode, the interface's
// language; an empty list when it fails), the cache of recent searches, timers and the word the
// edition picker's counter ends with.
struct TitleCompletionServices
{
    std::function<QCoro::Task<QList<nlohmann::ordered_json>>(QString query)> search;
    SearchCache& cache;
    TimerScheduler& timers;
    std::function<QString()> editionsWord;
};

// The add form's title completion: from the third character and 500 ms after the last key, the
// online search offers results under the title field (a text searched less than five minutes ago
// answers from the cache at once). A picked result with other editions of the same work among
// that search's results opens the edition picker first.
class TitleCompletion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the add form")
    // One row per result: {title, detail, tile: {sourceLabel, sourceColor, hasSource, tileColor,
    // letter, coverUrl}}.
    Q_PROPERTY(QVariantList options READ options NOTIFY optionsChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    // The open edition picker, null while none is open.
    Q_PROPERTY(
        vellumora::EditionPickerModel* editionPicker READ editionPicker NOTIFY editionPickerChanged)

public:
    static constexpr int kMinLength = 3;
    static constexpr std::chrono::milliseconds kDelay{500};
    // Results from this publisher are never offered.
    static constexpr const char* kDroppedPublisher = "Independently Published";

    explicit TitleCompletion(TitleCompletionServices services, QObject* parent = nullptr);
    ~TitleCompletion() override;

    // Every text the user gives the title field.
    void query(const QString& text);
    const QList<nlohmann::ordered_json>& optionItems() const { return items_; }
    QVariantList options() const;
    std::optional<nlohmann::ordered_json> option(int index) const;
    bool searching() const { return searching_; }
    EditionPickerModel* editionPicker() const { return picker_; }

    // The pick of `option` while the title field shows `fieldText`: the edition to fill the form
    // from (the option itself, or the one chosen in the picker), none when the picker was
    // dismissed. A search still waiting is dropped.
    QCoro::Task<std::optional<nlohmann::ordered_json>> pick(nlohmann::ordered_json option,
                                                            QString fieldText);
    // The results of the search for `text` that are editions of the work of `option`: same
    // title once normalised, an author that fits; the option alone when there are none.
    QList<nlohmann::ordered_json> editionsOf(const nlohmann::ordered_json& option,
                                             const QString& text) const;
    // Drops a waiting search and the searching state (a save).
    void stop();
    // The form goes: nothing more is searched or offered, an open picker ends without a choice.
    void close();

signals:
    void optionsChanged();
    void searchingChanged();
    void editionPickerChanged();

private:
    QCoro::Task<void> search(QString text);
    void setOptions(QString text, QList<nlohmann::ordered_json> items);
    void setSearching(bool searching);
    void cancelTimer();

    TitleCompletionServices s_;
    QList<nlohmann::ordered_json> items_;
    // The text the shown options answer; later answers for other texts are not shown.
    QString latest_;
    std::optional<int> timer_;
    bool searching_ = false;
    bool closed_ = false;
    QPointer<EditionPickerModel> picker_;
};

} // namespace vellumora
