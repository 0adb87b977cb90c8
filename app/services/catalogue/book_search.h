#pragma once

#include <QString>

namespace vellumora {

// What the online search of the outside catalogues looks for; empty texts are left out of the
// request.
struct BookSearch
{
    QString query;
    QString title;
    QString author;
    QString subject;
    QString source;
    bool autocomplete = false;
};

} // namespace vellumora
