#pragma once

#include "utils/locale/country_list.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace vellumora {

// The country picker sheet: the favourite countries first, then every country by its name in the
// interface language; typing narrows both at once (accents and case ignored, a code typed whole
// finds its country). Ends with the country tapped, or with none when the sheet is dismissed.
class CountryPickerController : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screen that opens the picker")
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY queryChanged)

public:
    enum Role {
        CodeRole = Qt::UserRole + 1,
        NameRole,
        FlagRole,
        FavouriteRole,
        // The first row of the full list (the view puts its heading above it).
        FirstOfAllRole,
        CurrentRole,
    };

    CountryPickerController(QString language, QString current, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString& query() const { return query_; }
    bool empty() const { return rows_.empty(); }

    Q_INVOKABLE void setQuery(const QString& text);
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void dismiss();

    // The code of the country tapped, or none when the sheet was dismissed.
    QCoro::Task<std::optional<QString>> result();
    bool isFinished() const { return finished_; }
    // The codes shown, in order (tests).
    QStringList shownCodes() const;

signals:
    void queryChanged();
    void finished();

private:
    struct Row
    {
        const Country* country;
        bool favourite;
    };
    void filter();
    void finish(std::optional<QString> code);

    const std::vector<Country>& countries_;
    std::vector<const Country*> favourites_;
    QString current_;
    QString query_;
    std::vector<Row> rows_;
    bool finished_ = false;
    std::optional<QString> chosen_;
};

} // namespace vellumora
