/*
 * Checks dates shown in a locale's own wording, from a QDate and from stored text. The text
 * functions read an ISO form first and hand back their input when that fails, so a screen shows
 * the original words instead of a blank.
 */
#include "utils/locale/date_display.h"

#include <gtest/gtest.h>

using vellumora::DateDisplay;

namespace {

TEST(DateDisplay, MediumDatesAndMonthsFollowTheLocale)
{
    const QDate date(2024, 3, 5);
    const struct
    {
        const char* locale;
        const char* medium;
        const char* month;
    } cases[] = {
        {"en_US", "Mar 5, 2024", "March 2024"},
        {"fr_FR", "5 mars 2024", "mars 2024"},
        {"de_DE", "5. März 2024", "März 2024"},
        {"es_ES", "5 de mar de 2024", "marzo de 2024"},
        {"pt_BR", "5 de mar. de 2024", "março de 2024"},
        {"it_IT", "5 mar 2024", "marzo 2024"},
        {"tr_TR", "5 Mar 2024", "Mart 2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        // The expected texts hold UTF-8 letters such as "ä" and "ç", so they are decoded with
        // fromUtf8; fromLatin1 would split each into two characters.
        EXPECT_EQ(DateDisplay::mediumDate(date, locale), QString::fromUtf8(c.medium));
        EXPECT_EQ(DateDisplay::monthYear(date, locale), QString::fromUtf8(c.month));
    }
    // Bulgarian keeps its year mark.
    EXPECT_TRUE(DateDisplay::monthYear(date, QLocale("bg_BG")).endsWith(QString::fromUtf8("г.")));
}

TEST(DateDisplay, TextsThatAreNoDatesShowUnchanged)
{
    const QLocale en("en_US");
    EXPECT_EQ(DateDisplay::mediumDateText("2024-03-05", en), "Mar 5, 2024");
    // The time part is read but not shown.
    EXPECT_EQ(DateDisplay::mediumDateText("2024-03-05T10:00:00", en), "Mar 5, 2024");
    EXPECT_EQ(DateDisplay::mediumDateText("31/12/2024", en), "31/12/2024");
    EXPECT_EQ(DateDisplay::monthYearText("2024-11", en), "November 2024");
    // The shape is right but there is no month 13; the next case fails on its one-digit month.
    EXPECT_EQ(DateDisplay::monthYearText("2024-13", en), "2024-13");
    EXPECT_EQ(DateDisplay::monthYearText("2024-1", en), "2024-1");
}

} // namespace
