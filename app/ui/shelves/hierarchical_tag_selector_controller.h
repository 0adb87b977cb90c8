#pragma once

#include "ui/shelves/shelf_picker_controller.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vellumora {

class SnackBarHost;
class TagRepository;

// The shelf field of the book forms: the chosen shelves as chips (their full " > " paths, shown
// shortened), a delete control on each, and the picker sheet that chooses and creates shelves.
// Every change is reported with the whole new list through selectionEdited().
class HierarchicalTagSelectorController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the book forms")
    Q_PROPERTY(QStringList selection READ selection NOTIFY changed)
    // [{text, label, nested}] for the chips.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // The open picker sheet, null while none is open.
    Q_PROPERTY(vellumora::ShelfPickerController* picker READ picker NOTIFY pickerChanged)

public:
    // `hierarchical` tells, when a sheet opens, whether nested shelves are switched on.
    HierarchicalTagSelectorController(TagRepository& repository, SnackBarHost& snackBars,
                                      std::function<bool()> hierarchical,
                                      QObject* parent = nullptr);
    ~HierarchicalTagSelectorController() override;

    const QStringList& selection() const { return selection_; }
    // The form's list; replaces the shown selection without reporting it back.
    void setSelection(QStringList paths);
    QVariantList chips() const;
    ShelfPickerController* picker() const { return picker_; }

    // "A > B > C > D" reads "… › C › D"; two parts or fewer are joined with " › ".
    static QString displayPath(const QString& path);

    Q_INVOKABLE void removeTag(const QString& path);
    Q_INVOKABLE void showShelfPicker();
    // Loads the shelves afresh, opens the sheet with those on the selection selected and takes
    // its paths when it ends with "done". A failed load is the caller's: the sheet stays shut.
    QCoro::Task<void> pickShelves();

signals:
    void changed();
    void pickerChanged();
    void selectionEdited(const QStringList& paths);

private:
    TagRepository& repository_;
    SnackBarHost& snackBars_;
    std::function<bool()> hierarchical_;
    QStringList selection_;
    QPointer<ShelfPickerController> picker_;
};

} // namespace vellumora
