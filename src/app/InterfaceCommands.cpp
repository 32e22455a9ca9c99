/*
 * Carries out on the widgets what a command asks for. Each command names its target and holds
 * optional settings: a missing target makes the whole call do nothing, and a missing setting
 * leaves that property as it is. The settings are applied one after another before the function
 * returns. Sheets differ in that beginning one returns at once, and its end is reported through a
 * callback.
 */
#include "InterfaceCommands.h"

#include "ButtonCommand.h"
#include "ProgressIndicator.h"
#include "ProgressIndicatorCommand.h"
#include "SheetCommand.h"
#include "TextFieldCommand.h"

#include <QMetaObject>

namespace {

// Finds only what the meta-object knows (signals, slots, invokable methods), and the signature
// must be in normalized form, without spaces or parameter names.
bool hasMethod(QObject* object, const char* signature)
{
    return object->metaObject()->indexOfMethod(signature) >= 0;
}

} // namespace

void InterfaceCommands::updateButton(const ButtonCommand& command)
{
    QAbstractButton* button = command.button;
    if (!button)
        return;
    // The test is for presence, not value: a stored false still disables the button.
    if (command.setEnabled)
        button->setEnabled(*command.setEnabled);
    if (command.setHidden)
        button->setHidden(*command.setHidden);
    if (command.setTitle)
        button->setText(QString::fromStdString(*command.setTitle));
    if (command.setImage)
        button->setIcon(*command.setImage);
    // A plain button lacks this method, so it is looked up by name first; the direct connection
    // makes it run before the next step.
    if (command.setAlternateImagesState && hasMethod(button, "setAlternateImagesState(bool)"))
        QMetaObject::invokeMethod(button, "setAlternateImagesState", Qt::DirectConnection,
            Q_ARG(bool, *command.setAlternateImagesState));
    if (command.resetButton && hasMethod(button, "resetButton()"))
        QMetaObject::invokeMethod(button, "resetButton", Qt::DirectConnection);
}

void InterfaceCommands::updateTextField(const TextFieldCommand& command)
{
    if (!command.textField || !command.string)
        return;
    command.textField->setProperty("text", QString::fromStdString(*command.string));
}

void InterfaceCommands::beginSheetWindow(const SheetCommand& command, std::function<void(int)> didEnd)
{
    QDialog* sheet = command.sheetWindow;
    if (!sheet)
        return;
    // Reparenting hides a widget, so it is done only when the parent differs. Clearing the type
    // bits before adding Qt::Sheet keeps the other window flags.
    if (command.parentWindow && sheet->parentWidget() != command.parentWindow)
        sheet->setParent(command.parentWindow, (sheet->windowFlags() & ~Qt::WindowType_Mask) | Qt::Sheet);
    sheet->setWindowModality(Qt::WindowModal);
    // A sheet can be shown again, so the connection goes after its first use; otherwise an earlier
    // didEnd would run at the next end too.
    if (didEnd)
        QObject::connect(sheet, &QDialog::finished, sheet, [didEnd = std::move(didEnd)](int code) { didEnd(code); },
            Qt::SingleShotConnection);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}

void InterfaceCommands::endSheetWindow(const SheetCommand& command)
{
    if (command.sheetWindow)
        command.sheetWindow->done(0);
}

void InterfaceCommands::updateProgressIndicator(const ProgressIndicatorCommand& command)
{
    ProgressIndicator* indicator = command.progressIndicator;
    if (!indicator)
        return;
    if (command.setIndeterminate)
        indicator->setIndeterminate(*command.setIndeterminate);
    if (command.animation) {
        if (*command.animation)
            indicator->startAnimation();
        else
            indicator->stopAnimation();
    }
    // The range comes before the value, so a value meant for a new range meets that range. The
    // increment is last and adds to the value just set: 40 with an increment of 5 asks for 45.
    if (command.minValue)
        indicator->setMinValue(*command.minValue);
    if (command.maxValue)
        indicator->setMaxValue(*command.maxValue);
    if (command.doubleValue)
        indicator->setDoubleValue(*command.doubleValue);
    if (command.incrementBy)
        indicator->incrementBy(*command.incrementBy);
}
