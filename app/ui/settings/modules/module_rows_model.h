#pragma once

#include <QAbstractListModel>
#include <QVector>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class SettingsSearchIndex;
class ThemeProvider;
struct ModuleRow;

// The modules group's rows for the view: every row of moduleRows() is always there, so its
// delegate lives as long as the page; `shown` says whether it takes room now, `value` what its
// switch shows. refresh() recomputes both and reports only the rows that changed.
class ModuleRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        RowIdRole,
        TitleKeyRole,
        DescKeyRole,
        IconRole,
        HelpTopicRole,
        IndentRole,
        ValueRole,
        ShownRole,
    };
    // What the page knows beyond the store: whether the loan settings are loaded, whether the
    // screens behind the two entries exist, and the hierarchical-shelves flag.
    struct Context
    {
        std::function<bool()> loansLoaded;
        std::function<bool()> linkedDevicesOffered;
        std::function<bool()> linkDeviceOffered;
        std::function<bool()> operationLogOffered;
        std::function<bool()> hierarchicalTags;
    };

    ModuleRowsModel(const ThemeProvider& settings, const SettingsSearchIndex& search,
                    Context context, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void refresh();
    // For tests and the page: the row's state as last refreshed (false for an unknown id).
    bool shown(const QString& rowId) const;
    bool value(const QString& rowId) const;

private:
    struct State
    {
        bool shown = false;
        bool value = false;
    };
    State compute(const ModuleRow& row) const;
    int indexOf(const QString& rowId) const;

    const ThemeProvider& settings_;
    const SettingsSearchIndex& search_;
    Context context_;
    QVector<State> states_;
};

} // namespace vellumora
