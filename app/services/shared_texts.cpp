/*
 * Converts UTF-8 keys through one shared look-up: text and subjects pass a maker that fills a
 * scratch member, and lookUp either copies that result into the memo or hands out the scratch
 * itself.
 */
#include "services/shared_texts.h"

#include "services/core_record_converters.h"

namespace vellumora {

template <class V, class Make>
const V& SharedTexts::lookUp(Memo<V>& memo, std::string_view key, Make make)
{
    // Keys are looked up through a std::string kept for the purpose: no allocation once its
    // capacity fits.
    thread_local std::string probe;
    probe.assign(key.data(), key.size());
    if (const auto it = memo.values.find(probe); it != memo.values.end()) {
        ++memo.hits;
        return it->second;
    }
    ++memo.misses;
    // A reference to the scratch member lasts only until the next miss of the same kind, whereas a
    // remembered value keeps its address.
    if (!memo.worthKeeping())
        return make();
    return memo.values.emplace(probe, make()).first->second;
}

const QString& SharedTexts::text(std::string_view utf8)
{
    return lookUp(texts_, utf8, [&]() -> const QString& {
        scratch_ = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
        return scratch_;
    });
}

const std::optional<QStringList>& SharedTexts::subjects(std::string_view json)
{
    return lookUp(subjects_, json, [&]() -> const std::optional<QStringList>& {
        scratchList_ = CoreRecordConverters::parseSubjects(json);
        return scratchList_;
    });
}

} // namespace vellumora
