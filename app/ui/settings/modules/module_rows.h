#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <span>

namespace vellumora {

class ThemeProvider;

// The rows of the settings' modules group, in page order: sub-group headings, the module
// switches with what each reads and writes, and the places of the group's cards and entries.
struct ModuleRow
{
    enum class Kind {
        Heading,       // a sub-group heading
        Title,         // a bold heading of the advanced sub-group
        Switch,        // a module switch of the settings store
        LoanCard,      // the core's loan settings
        McpCard,       // the MCP switch with its copy button
        LinkedDevices, // the entry to the linked devices
        LinkDevice,    // the entry to copying this library onto another installation
        OperationLog,  // the entry to the operation log
        Taxonomy,      // hierarchical shelves (a start-up flag, not a store setting)
    };
    using Getter = bool (ThemeProvider::*)() const;
    using Setter = QCoro::Task<void> (ThemeProvider::*)(bool);
    using Rule = bool (*)(const ThemeProvider&);

    Kind kind;
    const char* id;
    const char* titleKey = nullptr;
    const char* descKey = nullptr;
    const char* icon = nullptr;
    const char* helpTopic = nullptr;
    Getter value = nullptr;
    Setter setter = nullptr;
    // The switch shows the opposite of the stored value and stores the opposite of its own.
    bool negated = false;
    // Besides the search: shown only while this holds (none: always).
    Rule rule = nullptr;
    int indent = 0;
    // Hidden while the search misses its own keys.
    bool filtered = false;

    // The keys the search tests for a filtered row.
    QStringList searchKeys() const;
    // What the switch shows.
    bool switchValue(const ThemeProvider& settings) const;
    // What the setter receives when the switch is moved to `on`.
    bool storedValue(bool on) const { return negated ? !on : on; }
};

// Every row of the group.
std::span<const ModuleRow> moduleRows();
const ModuleRow* findModuleRow(const QString& id);

} // namespace vellumora
