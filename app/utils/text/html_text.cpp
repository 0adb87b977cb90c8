#include "utils/text/html_text.h"

#include <gumbo.h>

#include <QRegularExpression>

#include <string>

namespace vellumora {

namespace {

// `brAsSpace`: a line break element reads as a blank (shown text); off, only text nodes count
// (the document's text content).
void collectHtmlText(const GumboNode* node, std::string& out, bool brAsSpace = true)
{
    switch (node->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
        out += node->v.text.text;
        return;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        const GumboTag tag = node->v.element.tag;
        if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE)
            return;
        if (tag == GUMBO_TAG_BR && brAsSpace)
            out += ' ';
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            collectHtmlText(static_cast<const GumboNode*>(children.data[i]), out, brAsSpace);
        return;
    }
    case GUMBO_NODE_DOCUMENT: {
        const GumboVector& children = node->v.document.children;
        for (unsigned i = 0; i < children.length; ++i)
            collectHtmlText(static_cast<const GumboNode*>(children.data[i]), out, brAsSpace);
        return;
    }
    case GUMBO_NODE_COMMENT:
        return;
    }
}

const GumboNode* findHtmlBody(const GumboNode* node)
{
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT)
        return nullptr;
    if (node->type == GUMBO_NODE_ELEMENT && node->v.element.tag == GUMBO_TAG_BODY)
        return node;
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        if (const GumboNode* body = findHtmlBody(static_cast<const GumboNode*>(children.data[i])))
            return body;
    }
    return nullptr;
}

} // namespace

QString htmlBodyText(const QString& html)
{
    const std::string source = html.toStdString();
    GumboOutput* parsed =
        gumbo_parse_with_options(&kGumboDefaultOptions, source.data(), source.size());
    std::string text;
    if (const GumboNode* body = findHtmlBody(parsed->document))
        collectHtmlText(body, text, false);
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    return QString::fromStdString(text);
}

QString htmlToPlainText(const QString& html)
{
    if (html.isEmpty())
        return {};
    // Nothing to decode: the text as it is, its white space tidied.
    if (!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&')))
        return html.simplified();
    const std::string source = html.toStdString();
    GumboOutput* parsed =
        gumbo_parse_with_options(&kGumboDefaultOptions, source.data(), source.size());
    std::string text;
    collectHtmlText(parsed->root, text);
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return QString::fromStdString(text).replace(spaces, QStringLiteral(" ")).trimmed();
}

} // namespace vellumora
