/*
 * Builds a message box from plain strings, runs it modally and answers with the position of the
 * clicked button in the caller's list.
 */
#include "MessageBoxAlertPresenter.h"

#include <QMessageBox>
#include <QPushButton>

int MessageBoxAlertPresenter::runModal(const std::string& title, const std::string& text,
    const std::vector<std::string>& buttons)
{
    // parent_ turns null if the window is destroyed, and the box then has no parent.
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("Vyn Software File Recovery"));
    box.setText(QString::fromStdString(title));
    box.setInformativeText(QString::fromStdString(text));
    std::vector<QPushButton*> pushButtons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // No button gets the reject or no role, so the box finds no escape button by itself.
        auto role = buttons[i] == "Cancel" ? QMessageBox::RejectRole
            : i == 0                       ? QMessageBox::AcceptRole
                                           : QMessageBox::ActionRole;
        pushButtons.push_back(box.addButton(QString::fromStdString(buttons[i]), role));
    }
    if (!pushButtons.empty())
        box.setDefaultButton(pushButtons.front());
    box.exec();
    // Matched by pointer, as the box may lay its buttons out in another order than they were
    // added. Without a match, as with an empty list, the answer is 0.
    for (size_t i = 0; i < pushButtons.size(); ++i)
        if (box.clickedButton() == pushButtons[i])
            return static_cast<int>(i);
    return 0;
}
