// The presets: the module switches of a reader, a librarian and a bookseller, set in one go.

#include "providers/theme_provider.h"

#include <QPointer>

#include <map>
#include <utility>
#include <vector>

namespace vellumora {

// Runs the named preset's setters one after the other, so each switch is stored, and sent to the
// core where its setter does that, just as if it were changed by hand. An exception from a setter
// ends the run, and the switches set before it keep their new values.
QCoro::Task<void> ThemeProvider::applyPreset(QString name)
{
    using Setter = QCoro::Task<void> (ThemeProvider::*)(bool);
    using Steps = std::vector<std::pair<Setter, bool>>;
    // A switch that a preset does not list keeps its present value: reader leaves the network
    // alone, librarian leaves audio alone. The commerce step comes before lending and private
    // books because setCommerceEnabled may store their present values, which the later steps then
    // replace.
    static const std::map<QString, Steps> presets = {
        {QStringLiteral("reader"),
         {{&ThemeProvider::setGamificationEnabled, true},
          {&ThemeProvider::setQuotesEnabled, true},
          {&ThemeProvider::setCollectionsEnabled, true},
          {&ThemeProvider::setAudioEnabled, true},
          {&ThemeProvider::setCommerceEnabled, false},
          {&ThemeProvider::setCanBorrowBooks, true},
          {&ThemeProvider::setCanLendBooks, true},
          {&ThemeProvider::setAllowPrivateBooks, true},
          {&ThemeProvider::setInventoryStatusesEnabled, false}}},
        {QStringLiteral("librarian"),
         {{&ThemeProvider::setGamificationEnabled, false},
          {&ThemeProvider::setQuotesEnabled, false},
          {&ThemeProvider::setCollectionsEnabled, true},
          {&ThemeProvider::setNetworkEnabled, true},
          {&ThemeProvider::setCommerceEnabled, false},
          {&ThemeProvider::setCanBorrowBooks, false},
          {&ThemeProvider::setCanLendBooks, true},
          {&ThemeProvider::setAllowPrivateBooks, false},
          {&ThemeProvider::setInventoryStatusesEnabled, true}}},
        {QStringLiteral("bookseller"),
         {{&ThemeProvider::setCommerceEnabled, true},
          {&ThemeProvider::setCollectionsEnabled, true},
          {&ThemeProvider::setGamificationEnabled, false},
          {&ThemeProvider::setQuotesEnabled, false},
          {&ThemeProvider::setAudioEnabled, false},
          {&ThemeProvider::setCanBorrowBooks, false},
          {&ThemeProvider::setCanLendBooks, false},
          {&ThemeProvider::setAllowPrivateBooks, false},
          {&ThemeProvider::setInventoryStatusesEnabled, false}}},
    };
    // A preset takes several trips to the core: the store may be gone when one comes back.
    const QPointer self(this);
    // An unknown name runs no setter, yet changed() is still emitted below.
    if (const auto preset = presets.find(name); preset != presets.end()) {
        // These references point into the static table, so they stay valid while the coroutine is
        // suspended.
        for (const auto& [setter, on] : preset->second) {
            co_await (this->*setter)(on);
            if (!self)
                co_return;
        }
    }
    emit changed();
}

} // namespace vellumora
