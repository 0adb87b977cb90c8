// Subjects as the core stores them (a JSON array text) are split without the JSON parser in their
// usual form; every other form must read exactly as the parser reads it.

#include "services/bridge/core_record_converters.h"

#include <gtest/gtest.h>

using vellumora::CoreRecordConverters;

TEST(SubjectsText, UnusualFormsReadAsTheParserReadsThem)
{
    struct Case
    {
        const char* text;
        std::optional<QStringList> expected;
    };
    const Case cases[] = {
        {R"(["Romans > Policiers","Été"])", QStringList{"Romans > Policiers", "Été"}},
        {R"(["say \"hi\"","a\\b"])", QStringList{"say \"hi\"", "a\\b"}},
        {R"(["a", "b"])", QStringList{"a", "b"}},
        {R"([ "a" ])", QStringList{"a"}},
        {R"(["a","b",])", std::nullopt},
        {R"(["a""b"])", std::nullopt},
        {R"(["a)", std::nullopt},
        {R"(["a"]x)", std::nullopt},
        {"[\"\"]", QStringList{""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CoreRecordConverters::parseSubjects(c.text), c.expected);
    }
}
