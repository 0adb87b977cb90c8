#pragma once

#include "city_results_model.h"
#include "models/network/city_record.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vellumora {

class CityRepository;

// The city picker sheet: the cities of one country matching what the user types (one search per
// pause of 150 ms), ending with the city tapped or with none when the sheet is dismissed.
class CityPickerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that opens the picker")
    Q_PROPERTY(QString countryCode READ countryCode CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(vellumora::CityResultsModel* results READ results CONSTANT)

public:
    static constexpr int kDebounceMs = 150;

    CityPickerController(CityRepository& repository, QString countryCode,
                         QObject* parent = nullptr);

    // Makes the country available, then shows its first cities.
    QCoro::Task<void> start();
    // The city the user tapped, or none when the sheet was dismissed.
    QCoro::Task<std::optional<CityRecord>> result();

    // The search text changed: searches once the typing pauses.
    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void dismiss();

    const QString& countryCode() const { return countryCode_; }
    bool loading() const { return loading_; }
    bool available() const { return available_; }
    bool empty() const { return results_.rowCount() == 0; }
    CityResultsModel* results() { return &results_; }
    bool isFinished() const { return finished_; }
    // Searches started so far (tests).
    int searchCount() const { return searches_; }

signals:
    void changed();
    void finished();

private:
    QCoro::Task<void> runSearch(QString text);
    void finish(std::optional<CityRecord> city);

    CityRepository& repository_;
    QString countryCode_;
    bool loading_ = true;
    bool available_ = false;
    bool finished_ = false;
    QString pendingQuery_;
    QTimer debounce_;
    CityResultsModel results_;
    std::optional<CityRecord> chosen_;
    int searches_ = 0;
};

} // namespace vellumora
