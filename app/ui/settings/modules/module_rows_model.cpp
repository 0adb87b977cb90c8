/*
 * Presents the fixed module table as a list model and adds two changing values per row, shown and
 * value. The fixed fields are read from the table on demand, while the changing ones are cached in
 * states_, which has one entry per table row in the same order. compute() derives an entry from
 * the settings, the search and the page's context; the constructor fills the cache with it and
 * refresh() updates it. Nothing here listens for changes, so the owner must call refresh() after
 * any of those inputs changes.
 */
#include "ui/settings/modules/module_rows_model.h"

#include "ui/settings/modules/module_rows.h"
#include "ui/settings/page/settings_search_index.h"

namespace vellumora {

namespace {

// The view receives these strings through the kind role, so a renamed string must be renamed in
// the delegates that test it.
QString moduleKindName(ModuleRow::Kind kind)
{
    switch (kind) {
    case ModuleRow::Kind::Heading:
        return QStringLiteral("heading");
    case ModuleRow::Kind::Title:
        return QStringLiteral("title");
    case ModuleRow::Kind::Switch:
        return QStringLiteral("switch");
    case ModuleRow::Kind::LoanCard:
        return QStringLiteral("loans");
    case ModuleRow::Kind::McpCard:
        return QStringLiteral("mcp");
    case ModuleRow::Kind::LinkedDevices:
        return QStringLiteral("linkedDevices");
    case ModuleRow::Kind::LinkDevice:
        return QStringLiteral("linkDevice");
    case ModuleRow::Kind::OperationLog:
        return QStringLiteral("operationLog");
    case ModuleRow::Kind::Taxonomy:
        return QStringLiteral("taxonomy");
    }
    return {};
}

QString latinOrEmpty(const char* text)
{
    return text ? QString::fromLatin1(text) : QString();
}

bool flagHolds(const std::function<bool()>& flag)
{
    // An empty std::function throws when called; here a callback that was not supplied counts as
    // false.
    return flag && flag();
}

} // namespace

// The settings and the search index are held by reference and must outlive the model.
ModuleRowsModel::ModuleRowsModel(const ThemeProvider& settings, const SettingsSearchIndex& search,
                                 Context context, QObject* parent)
    : QAbstractListModel(parent), settings_(settings), search_(search), context_(std::move(context))
{
    for (const ModuleRow& row : moduleRows())
        states_.append(compute(row));
}

int ModuleRowsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is one of the rows, and rows have no children.
    return parent.isValid() ? 0 : int(states_.size());
}

QVariant ModuleRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= states_.size())
        return {};
    // The same index serves both containers because the constructor filled states_ in table order.
    const ModuleRow& row = moduleRows()[std::size_t(index.row())];
    const State& state = states_[index.row()];
    switch (role) {
    case KindRole:
        return moduleKindName(row.kind);
    case RowIdRole:
        return latinOrEmpty(row.id);
    case TitleKeyRole:
        return latinOrEmpty(row.titleKey);
    case DescKeyRole:
        return latinOrEmpty(row.descKey);
    case IconRole:
        return latinOrEmpty(row.icon);
    case HelpTopicRole:
        return latinOrEmpty(row.helpTopic);
    case IndentRole:
        return row.indent;
    case ValueRole:
        return state.value;
    case ShownRole:
        return state.shown;
    default:
        return {};
    }
}

QHash<int, QByteArray> ModuleRowsModel::roleNames() const
{
    // These names are what QML delegates bind to.
    return {{KindRole, "kind"},       {RowIdRole, "rowId"}, {TitleKeyRole, "titleKey"},
            {DescKeyRole, "descKey"}, {IconRole, "icon"},   {HelpTopicRole, "helpTopic"},
            {IndentRole, "indent"},   {ValueRole, "value"}, {ShownRole, "shown"}};
}

ModuleRowsModel::State ModuleRowsModel::compute(const ModuleRow& row) const
{
    State state;
    const bool ruleHolds = !row.rule || row.rule(settings_);
    // Rows that are not filtered count as found without asking the search.
    const bool found = !row.filtered || search_.matches(row.searchKeys());
    using Kind = ModuleRow::Kind;
    switch (row.kind) {
    case Kind::Heading:
    case Kind::Title:
        state.shown = true;
        break;
    case Kind::Switch:
    case Kind::McpCard:
        // The value is computed even for a hidden row: with games off, hangman_module is not shown
        // but still reports its own setting.
        state.shown = ruleHolds && found;
        state.value = row.switchValue(settings_);
        break;
    case Kind::LoanCard:
        // The card stays hidden until the loan settings are loaded, even when the search matches
        // it.
        state.shown = flagHolds(context_.loansLoaded) && found;
        break;
    case Kind::LinkedDevices:
        state.shown = flagHolds(context_.linkedDevicesOffered);
        break;
    case Kind::LinkDevice:
        state.shown = flagHolds(context_.linkDeviceOffered);
        break;
    case Kind::OperationLog:
        // Needs both the viewer switch and a page that offers the log; the search plays no part.
        state.shown = ruleHolds && flagHolds(context_.operationLogOffered);
        break;
    case Kind::Taxonomy:
        state.shown = true;
        // This flag comes from the context, as the row has no getter in the table.
        state.value = flagHolds(context_.hierarchicalTags);
        break;
    }
    return state;
}

void ModuleRowsModel::refresh()
{
    const auto rows = moduleRows();
    for (int i = 0; i < states_.size(); ++i) {
        const State next = compute(rows[std::size_t(i)]);
        State& current = states_[i];
        QList<int> roles;
        if (next.shown != current.shown)
            roles << ShownRole;
        if (next.value != current.value)
            roles << ValueRole;
        if (roles.isEmpty())
            continue;
        // Stored before the signal, because views call data() in response and must find the new
        // state. Rows are never inserted or removed, so dataChanged is enough.
        current = next;
        emit dataChanged(index(i), index(i), roles);
    }
}

int ModuleRowsModel::indexOf(const QString& rowId) const
{
    const auto rows = moduleRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rowId == QLatin1String(rows[i].id))
            return int(i);
    // shown() and value() turn this into false instead of indexing with it.
    return -1;
}

bool ModuleRowsModel::shown(const QString& rowId) const
{
    const int i = indexOf(rowId);
    return i >= 0 && states_[i].shown;
}

bool ModuleRowsModel::value(const QString& rowId) const
{
    const int i = indexOf(rowId);
    return i >= 0 && states_[i].value;
}

} // namespace vellumora
