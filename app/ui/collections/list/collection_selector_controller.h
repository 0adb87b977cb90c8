#pragma once

#include "models/collections/collection.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class CollectionRepository;
class SnackBarHost;

// The collections field of the book forms: the chosen collections as chips in the order chosen,
// a name input that proposes the library's collections containing the typed text, and adding by
// name, which takes the collection of that name (case ignored) or creates it in the catalogue at
// once. Nothing about the book is saved here: every change is reported with the whole selection
// through selectionEdited(), and the form saves it with the book.
class CollectionSelectorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the book forms")
    // [{id, name}] of the selection.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY selectionChanged)
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    // The names proposed for the input.
    Q_PROPERTY(QStringList options READ options NOTIFY optionsChanged)

public:
    // `translate` gives the text of a translation key in the current language.
    CollectionSelectorController(CollectionRepository& repository, SnackBarHost& snackBars,
                                 std::function<QString(const char*)> translate,
                                 QObject* parent = nullptr);

    const QList<Collection>& selection() const { return selection_; }
    // The form's list; replaces the shown selection without reporting it back.
    void setSelection(QList<Collection> collections);
    QVariantList chips() const;
    const QString& input() const { return input_; }
    // Each change reads the collections again; the proposals of an older text are dropped.
    void setInput(const QString& text);
    QStringList options() const;

    // The proposal of that name.
    Q_INVOKABLE void choose(const QString& name);
    // The typed name, trimmed: the collection of that name, else a new one.
    Q_INVOKABLE void addInput();
    Q_INVOKABLE void remove(const QString& id);

    QCoro::Task<void> refreshOptions();
    QCoro::Task<void> addFromText();

signals:
    void selectionChanged();
    void inputChanged();
    void optionsChanged();
    void selectionEdited(const QList<Collection>& collections);

private:
    // Appends the collection unless one with its id is chosen; the input is emptied only then.
    void addExisting(const Collection& collection);
    bool isSelected(const QString& id) const;

    CollectionRepository& repository_;
    SnackBarHost& snackBars_;
    std::function<QString(const char*)> translate_;
    QList<Collection> selection_;
    QString input_;
    QList<Collection> options_;
    // An add by name is under way.
    bool adding_ = false;
    // Raised by each change of the input, so that a late answer for an older text is dropped.
    int generation_ = 0;
};

} // namespace vellumora
