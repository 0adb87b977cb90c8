#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellumora {

// Texts that repeat from record to record in one long list (reading statuses, shelves, authors,
// publishers), converted from UTF-8 once and then shared: Qt strings share their data, so a
// 100k-book list holds each distinct text once instead of once per book. A field whose texts
// turn out to be mostly distinct stops being remembered, so unique texts cost no map.
class SharedTexts
{
public:
    const QString& text(std::string_view utf8);
    // The subjects list of a book, parsed once per distinct subjects text.
    const std::optional<QStringList>& subjects(std::string_view json);

private:
    // Texts or lists by their UTF-8 form, with the count of look-ups that found nothing.
    template <class V> struct Memo
    {
        std::unordered_map<std::string, V> values;
        std::size_t misses = 0;
        std::size_t hits = 0;
        // After enough look-ups, remember only while at least half of them find a value.
        bool worthKeeping() const { return misses < 1024 || hits >= misses; }
    };

    template <class V, class Make> const V& lookUp(Memo<V>& memo, std::string_view key, Make make);

    Memo<QString> texts_;
    Memo<std::optional<QStringList>> subjects_;
    QString scratch_;
    std::optional<QStringList> scratchList_;
};

} // namespace vellumora
