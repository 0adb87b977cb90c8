/*
 * Looks up interface texts in the language of the settings at each call, and checks and unpacks
 * what the shelf dialogs answer.
 */
#include "ui/shelves/shelf_screen_deps.h"

#include "providers/theme_provider.h"
#include "services/translation_service.h"

namespace vellumora {

QString ShelfScreenDeps::text(const char* key) const
{
    return TranslationService::translate(settings.locale(), QString::fromLatin1(key));
}

QString ShelfScreenDeps::nameError(const QString& name) const
{
    const QString key = shelf_form::nameErrorKey(name);
    return key.isEmpty() ? QString() : TranslationService::translate(settings.locale(), key);
}

} // namespace vellumora

namespace vellumora::shelf_form {

QString nameErrorKey(const QString& name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("field_required") : QString();
}

QString nameOf(const QVariant& answer)
{
    // An answer that is no map, or has no "name", converts to an empty string step by step.
    return answer.toMap().value(QStringLiteral("name")).toString().trimmed();
}

int parentIndexOf(const QVariant& answer)
{
    const QVariant index = answer.toMap().value(QStringLiteral("parent"));
    bool ok = false;
    const int value = index.toInt(&ok);
    // -1 keeps a missing or non-numeric index apart from 0, which is a valid answer.
    return ok ? value : -1;
}

} // namespace vellumora::shelf_form
