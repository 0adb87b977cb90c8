#include "utils/locale/country_list.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace vellumora {

namespace {

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

// "pt-BR" is "pt_BR" to ICU.
icu::Locale icuLocaleOf(const QString& language)
{
    QString tag = language.isEmpty() ? QStringLiteral("en") : language;
    tag.replace(QLatin1Char('-'), QLatin1Char('_'));
    return icu::Locale(tag.toLatin1().constData());
}

std::vector<Country> buildCountryList(const QString& language)
{
    const icu::Locale display = icuLocaleOf(language);
    std::vector<Country> list;
    for (const char* const* code = icu::Locale::getISOCountries(); *code; ++code) {
        const QString iso = QString::fromLatin1(*code);
        icu::UnicodeString name;
        icu::Locale(nullptr, *code).getDisplayCountry(display, name);
        Country country;
        country.code = iso;
        country.name = name.isEmpty() ? iso : fromIcu(name);
        country.flag = CountryList::flagOf(iso);
        country.searchText = CountryList::searchForm(country.name);
        list.push_back(std::move(country));
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(display, status));
    if (U_SUCCESS(status) && collator) {
        collator->setStrength(icu::Collator::SECONDARY);
        std::stable_sort(list.begin(), list.end(), [&](const Country& a, const Country& b) {
            UErrorCode compared = U_ZERO_ERROR;
            return collator->compare(toIcu(a.name), toIcu(b.name), compared) == UCOL_LESS;
        });
    } else {
        std::stable_sort(list.begin(), list.end(), [](const Country& a, const Country& b) {
            return a.searchText < b.searchText;
        });
    }
    return list;
}

} // namespace

const QStringList& CountryList::favourites()
{
    static const QStringList codes{"FR", "BE", "CH", "CA"};
    return codes;
}

const std::vector<Country>& CountryList::all(const QString& language)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const std::vector<Country>>> lists;
    QMutexLocker lock(&mutex);
    auto it = lists.find(language);
    if (it == lists.end())
        it = lists.insert(language,
                          std::make_shared<const std::vector<Country>>(buildCountryList(language)));
    // Lists are never dropped, so the reference outlives the lock.
    return **it;
}

std::optional<Country> CountryList::find(const QString& code, const QString& language)
{
    const QString wanted = code.trimmed().toUpper();
    if (wanted.size() != 2)
        return std::nullopt;
    for (const Country& country : all(language))
        if (country.code == wanted)
            return country;
    return std::nullopt;
}

QString CountryList::flagOf(const QString& code)
{
    const QString upper = code.trimmed().toUpper();
    if (upper.size() != 2)
        return {};
    QString flag;
    for (const QChar letter : upper) {
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
            return {};
        const char32_t indicator = 0x1F1E6 + char32_t(letter.unicode() - 'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}

QString CountryList::searchForm(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out;
}

bool CountryList::matches(const Country& country, const QString& searchedForm)
{
    if (searchedForm.isEmpty())
        return true;
    if (country.searchText.contains(searchedForm))
        return true;
    return searchedForm.size() == 2 && country.code.compare(searchedForm, Qt::CaseInsensitive) == 0;
}

} // namespace vellumora
