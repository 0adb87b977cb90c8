// Every text element of the interface says how it reads its text. Qt Quick's default
// (Text.AutoText) renders whatever looks like markup as rich text, remote images included, so a
// title such as <img src="http://..."> would make the application fetch that address. Rules, over
// every QML file of app/ui:
//  - a Text or Label declares its textFormat (PlainLabel, the shared label for outside data, is
//    plain already);
//  - a control that shows its `text` through the style's own label (buttons, delegates, menu
//    items, tool tips) either shows only our own texts (a literal, a translation, a choice between
//    them) or brings its own content item, which the first rule then covers;
//  - no control uses the attached ToolTip, whose label renders markup and whose one tip all
//    controls share: each control declares a PlainToolTip of its own, shown while the pointer is
//    on that control.

#include "support/build_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The source with comments blanked and string literals emptied (their quotes kept), so braces,
// colons and names inside them do not count; line breaks stay where they were.
std::string masked(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            if (i < text.size())
                out.push_back('\n');
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n')
                    out.push_back('\n');
            ++i;
        } else if (c == '"' || c == '\'' || c == '`') {
            out.push_back('"');
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '\n')
                    out.push_back('\n');
            }
            out.push_back('"');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// One object declaration: its type, the line it starts on and the text of its own level (nested
// objects and function bodies left out).
struct Declaration
{
    std::string type;
    int line = 0;
    std::string ownLevel;
};

std::vector<Declaration> declarations(const std::string& source)
{
    static const std::regex opening(R"((^|[^\w.])([A-Z][A-Za-z0-9_]*)\s*\{)");
    std::vector<Declaration> out;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), opening);
         it != std::sregex_iterator(); ++it) {
        const auto& match = *it;
        const auto start = static_cast<std::size_t>(match.position(0) + match.length(0));
        Declaration declaration;
        declaration.type = match[2];
        declaration.line = static_cast<int>(
            std::count(source.begin(), source.begin() + match.position(2), '\n') + 1);
        int depth = 0;
        for (std::size_t i = start; i < source.size(); ++i) {
            const char c = source[i];
            if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0) {
                declaration.ownLevel.push_back(c);
            }
        }
        out.push_back(std::move(declaration));
    }
    return out;
}

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n;");
    const auto last = text.find_last_not_of(" \t\r\n;");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Where `what` first stands in `text` outside parentheses, npos when it does not.
std::size_t outsideParentheses(const std::string& text, char what, std::size_t from = 0)
{
    int depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (depth == 0 && text[i] == what)
            return i;
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')')
            --depth;
    }
    return std::string::npos;
}

// Whether the expression (masked) yields only our own texts: literals, translations, sums of them,
// or a choice between them.
bool ownText(std::string expression)
{
    expression = trimmed(expression);
    if (expression.empty())
        return false;
    if (const auto question = outsideParentheses(expression, '?'); question != std::string::npos) {
        const auto colon = outsideParentheses(expression, ':', question);
        return colon != std::string::npos &&
               ownText(expression.substr(question + 1, colon - question - 1)) &&
               ownText(expression.substr(colon + 1));
    }
    if (const auto plus = outsideParentheses(expression, '+'); plus != std::string::npos)
        return ownText(expression.substr(0, plus)) && ownText(expression.substr(plus + 1));
    if (expression == "\"\"")
        return true;
    if (expression.front() == '(' && expression.back() == ')' &&
        outsideParentheses(expression.substr(1), ')') == expression.size() - 2)
        return ownText(expression.substr(1, expression.size() - 2));
    for (const std::string call : {"Texts.tr(", "qsTr("})
        if (expression.starts_with(call) &&
            outsideParentheses(expression.substr(call.size()), ')') ==
                expression.size() - call.size() - 1)
            return true;
    return false;
}

// The value of `key: value` on the object's own level, none when it does not set the key.
std::optional<std::string> binding(const std::string& ownLevel, const std::string& key)
{
    const std::regex pattern("(^|[\\s;])" + key + R"(\s*:([^\n;]*))");
    std::smatch match;
    if (!std::regex_search(ownLevel, match, pattern))
        return std::nullopt;
    return match[2].str();
}

// Controls whose `text` the style shows through a label of its own, in the default format.
const std::set<std::string>& styledTextControls()
{
    static const std::set<std::string> types = {
        "Button",   "CheckBox",       "CheckDelegate", "DelayButton", "ItemDelegate",
        "MenuItem", "RadioButton",    "RadioDelegate", "RoundButton", "SwipeDelegate",
        "Switch",   "SwitchDelegate", "TabButton",     "ToolButton",  "ToolTip",
    };
    return types;
}

// The faults of one file, as "file:line: what".
std::vector<std::string> faults(const fs::path& file, const std::string& name)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = masked(text.str());
    std::vector<std::string> out;
    const auto fault = [&](int line, const std::string& what) {
        out.push_back(name + ":" + std::to_string(line) + ": " + what);
    };
    for (const auto& d : declarations(source)) {
        if ((d.type == "Text" || d.type == "Label") && !binding(d.ownLevel, "textFormat"))
            fault(d.line, d.type + " without an explicit textFormat (use PlainLabel or "
                                   "textFormat: Text.PlainText)");
        if (styledTextControls().contains(d.type) && !binding(d.ownLevel, "contentItem"))
            if (const auto value = binding(d.ownLevel, "text"); value && !ownText(*value))
                fault(d.line, d.type + " shows text that is not ours through the style's label "
                                       "(give it a PlainLabel as contentItem)");
    }
    static const std::regex toolTip(R"(\b(Plain)?ToolTip\.\w+\s*:)");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), toolTip);
         it != std::sregex_iterator(); ++it)
        fault(static_cast<int>(std::count(source.begin(), source.begin() + it->position(0), '\n') +
                               1),
              "an attached ToolTip (declare a PlainToolTip inside the control)");
    return out;
}

TEST(PlainTextLint, TheRulesCatchWhatRendersAsRichText)
{
    const auto dir = fs::temp_directory_path() / "vellumora_plain_text_lint";
    fs::create_directories(dir);
    const struct
    {
        const char* qml;
        std::size_t faults;
    } cases[] = {
        {"Item { Text { text: model.title } }", 1},
        {"Item { Label {\n id: x\n text: name\n} }", 1},
        {"Item { Text { textFormat: Text.PlainText; text: model.title } }", 0},
        {"Item { PlainLabel { text: model.title } }", 0},
        // A format named in a comment or a string does not count.
        {"Item { Text { text: \"textFormat: 1\" // textFormat: Text.PlainText\n } }", 1},
        // A nested object's format is its own.
        {"Item { Label { text: a; Item { property int textFormat: 1 } } }", 1},
        {"ListView { delegate: ItemDelegate { text: model.name } }", 1},
        {"ListView { delegate: ItemDelegate { text: model.name; contentItem: PlainLabel { "
         "text: parent.text } } }",
         0},
        {"Item { Button { text: Texts.tr(\"ok\", Texts.language) } }", 0},
        {"Item { ToolButton { text: checked ? \"on\" : Texts.tr(k ? \"a\" : \"b\", l) } }", 0},
        {"Item { Button { text: \"+ \" + label } }", 1},
        {"Item {\n ToolTip.text: Texts.tr(\"help\", Texts.language)\n}", 1},
        {"Item {\n PlainToolTip.visible: hovered\n}", 1},
        {"Button { PlainToolTip { text: chip.name } }", 0},
        {"Item { function f() { if (a) { return 1 } } Text { textFormat: Text.StyledText } }", 0},
    };
    for (const auto& c : cases) {
        const auto file = dir / "Case.qml";
        std::ofstream(file) << c.qml;
        EXPECT_EQ(faults(file, "Case.qml").size(), c.faults) << c.qml;
    }
    fs::remove_all(dir);
}

TEST(PlainTextLint, EveryTextElementOfTheInterfaceHasAnExplicitFormat)
{
    const auto ui = vellumora::testing::sourceDir() / "app" / "ui";
    std::vector<std::string> found;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(ui)) {
        if (entry.path().extension() != ".qml")
            continue;
        ++files;
        const auto all = faults(entry.path(), fs::relative(entry.path(), ui).string());
        found.insert(found.end(), all.begin(), all.end());
    }
    EXPECT_GT(files, 0u);
    std::sort(found.begin(), found.end());
    std::string report;
    for (const auto& line : found)
        report += line + "\n";
    EXPECT_TRUE(found.empty()) << report;
}

} // namespace
