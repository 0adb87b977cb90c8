/*
 * Turns HTML into one line of plain text. Input without "<" or "&" skips the parser; the rest is
 * parsed by Gumbo, and a recursive walk appends the text nodes in document order to one string,
 * whose white space is collapsed only at the end.
 */
#include "utils/html_text.h"

#include <gumbo.h>

#include <QRegularExpression>

#include <string>

namespace vellumora {

namespace {

void collectHtmlText(const GumboNode* node, std::string& out)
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
        // Returning here drops the whole subtree, since the parser keeps script and style contents
        // as text children.
        if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE)
            return;
        // Keeps words apart: "one<br>two" becomes "one two".
        if (tag == GUMBO_TAG_BR)
            out += ' ';
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i)
            collectHtmlText(static_cast<const GumboNode*>(children.data[i]), out);
        return;
    }
    case GUMBO_NODE_DOCUMENT: {
        const GumboVector& children = node->v.document.children;
        for (unsigned i = 0; i < children.length; ++i)
            collectHtmlText(static_cast<const GumboNode*>(children.data[i]), out);
        return;
    }
    case GUMBO_NODE_COMMENT:
        return;
    }
}

} // namespace

QString htmlToPlainText(const QString& html)
{
    if (html.isEmpty())
        return {};
    // Nothing to decode: the text as it is, its white space tidied.
    if (!html.contains(QLatin1Char('<')) && !html.contains(QLatin1Char('&')))
        return html.simplified();
    // Gumbo works on UTF-8 bytes and its tree points into this buffer, so it must outlive the
    // tree.
    const std::string source = html.toStdString();
    GumboOutput* parsed =
        gumbo_parse_with_options(&kGumboDefaultOptions, source.data(), source.size());
    std::string text;
    collectHtmlText(parsed->root, text);
    gumbo_destroy_output(&kGumboDefaultOptions, parsed);
    // Unicode properties make "\s" match the no-break space that "&nbsp;" decodes to. Static, so
    // the pattern is built once.
    static const QRegularExpression spaces(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return QString::fromStdString(text).replace(spaces, QStringLiteral(" ")).trimmed();
}

} // namespace vellumora
