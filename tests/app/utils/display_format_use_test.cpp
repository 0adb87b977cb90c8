// Screens write dates, times and amounts through DisplayFormat only: a screen that formats a day or
// a price on its own drifts from the others (six English date styles, two French decimal marks),
// so the sources of the screens and of the rules they share are checked for the ways that happen.

#include "support/build_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The line without its trailing comment ("//" outside a string literal).
std::string withoutComment(const std::string& line)
{
    bool quoted = false;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == '\\') {
            ++i;
            continue;
        }
        if (line[i] == '"')
            quoted = !quoted;
        if (!quoted && line[i] == '/' && line[i + 1] == '/')
            return line.substr(0, i);
    }
    return line;
}

// Stored stamps and file names, which are no display.
bool isStorageForm(const std::string& literal)
{
    return literal == "yyyy-MM-ddTHH:mm:ss.zzz" || literal == "yyyyMMdd-HHmm";
}

// What of `line` formats a date, a time or an amount by itself; empty when nothing does.
std::string ownFormatting(const std::string& line, bool qml)
{
    static const std::regex qmlFormatting(
        R"(Qt\.format(Date|Time|DateTime)\b|\.toLocale(Date|Time|Currency)?String\b|\.toFixed\()");
    static const std::regex localeForms(R"(\b(ShortFormat|LongFormat|NarrowFormat)\b)");
    static const std::regex localePatterns(
        R"(\b(dateFormat|timeFormat|dateTimeFormat|toCurrencyString|monthName|standaloneMonthName|dayName)\s*\()");
    static const std::regex twoDecimals(R"('f',\s*2\b|\bdecimal\([^;]*,\s*2\s*,)");
    static const std::regex dayPart(R"((arg|number)\(\s*\w+(\.|->)day\(\)\s*\))");
    static const std::regex literal(R"re("([^"\\]|\\.)*")re");
    static const std::regex datePattern(R"(yyyy|MMM|dd/|/MM|HH:mm|hh:mm|h:mm|-MM-dd)");
    const std::string code = withoutComment(line);
    std::smatch m;
    if (qml)
        return std::regex_search(code, m, qmlFormatting) ? m.str() : std::string();
    for (const auto* rule : {&localeForms, &localePatterns, &twoDecimals, &dayPart})
        if (std::regex_search(code, m, *rule))
            return m.str();
    for (auto it = std::sregex_iterator(code.begin(), code.end(), literal);
         it != std::sregex_iterator(); ++it) {
        const std::string text = it->str().substr(1, it->str().size() - 2);
        if (!isStorageForm(text) && std::regex_search(text, datePattern))
            return it->str();
    }
    return {};
}

std::vector<std::string> findingsIn(std::istream& in, const std::string& name, bool qml)
{
    std::vector<std::string> out;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const std::string what = ownFormatting(line, qml); !what.empty())
            out.push_back(name + ":" + std::to_string(number) + ": " + what);
    }
    return out;
}

TEST(DisplayFormatUse, TheCheckSeesEachWayOfFormattingAlone)
{
    // clang-format off
    const std::vector<std::pair<std::string, bool>> formatting = {
        {"return locale.toString(day, QLocale::ShortFormat);", false},
        {"QString pattern = locale.dateFormat(QLocale::LongFormat);", false},
        {"return time->date().toString(QStringLiteral(\"dd/MM/yyyy\"));", false},
        {"return english.toString(when.date(), QStringLiteral(\"MMM d, yyyy\"));", false},
        {"return QString::number(value, 'f', 2) + ' ' + currency;", false},
        {"return NumberFormat::decimal(value, 2, locale) + ' ' + currency;", false},
        {"return QString::number(date.day()) + '/' + QString::number(date.month());", false},
        {"text: Qt.formatDate(model.due, \"d MMM yyyy\")", true},
        {"text: price.toFixed(2) + \" EUR\"", true},
        {"text: new Date(model.at).toLocaleDateString()", true},
    };
    const std::vector<std::pair<std::string, bool>> fine = {
        {"return DisplayFormat(settings_.locale()).money(amount, settings_.currency());", false},
        {"out += at.toString(QStringLiteral(\"yyyy-MM-ddTHH:mm:ss.zzz\"));", false},
        {"// shown as \"dd/MM/yyyy\" by the formatter", false},
        {"return NumberFormat::decimal(value, 1, locale);", false},
        {"text: controller.dueText", true},
    };
    // clang-format on
    for (const auto& [line, qml] : formatting)
        EXPECT_NE(ownFormatting(line, qml), "") << line;
    for (const auto& [line, qml] : fine)
        EXPECT_EQ(ownFormatting(line, qml), "") << line;
}

TEST(DisplayFormatUse, NoScreenFormatsADateATimeOrAnAmountOnItsOwn)
{
    const fs::path root = vellumora::testing::sourceDir();
    // A measurement the start-up probe writes to the log, never to a screen.
    const fs::path probe = root / "app/ui/frame/startup/library_scroll_probe.cpp";
    std::vector<std::string> findings;
    std::size_t files = 0;
    for (const char* dir : {"app/ui", "app/providers"}) {
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const fs::path& path = entry.path();
            const std::string ext = path.extension().string();
            if (!entry.is_regular_file() || path == probe ||
                (ext != ".cpp" && ext != ".h" && ext != ".qml"))
                continue;
            ++files;
            std::ifstream in(path);
            const auto found = findingsIn(in, fs::relative(path, root).string(), ext == ".qml");
            findings.insert(findings.end(), found.begin(), found.end());
        }
    }
    EXPECT_GT(files, 500u) << "the screens' sources were not found under " << root;
    std::ostringstream list;
    for (const auto& f : findings)
        list << "\n  " << f;
    EXPECT_TRUE(findings.empty()) << "format through DisplayFormat:" << list.str();
}

} // namespace
