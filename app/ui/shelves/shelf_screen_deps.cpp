#include "ui/shelves/shelf_screen_deps.h"

namespace vellumora::shelf_form {

QString nameErrorKey(const QString& name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("field_required") : QString();
}

QString nameOf(const QVariant& answer)
{
    return answer.toMap().value(QStringLiteral("name")).toString().trimmed();
}

int parentIndexOf(const QVariant& answer)
{
    const QVariant index = answer.toMap().value(QStringLiteral("parent"));
    bool ok = false;
    const int value = index.toInt(&ok);
    return ok ? value : -1;
}

} // namespace vellumora::shelf_form
