#pragma once

#include "AlertPresenter.h"

#include <QPointer>
#include <QWidget>

// Alerts as application-modal message boxes over the main window.
class MessageBoxAlertPresenter : public AlertPresenter {
public:
    explicit MessageBoxAlertPresenter(QWidget* parent) : parent_(parent) {}
    // Escape and the close button answer only where a button titled "Cancel" exists, or
    // where there is one button: closing the box must not pick "NO" at the resume question.
    int runModal(const std::string& title, const std::string& text, const std::vector<std::string>& buttons) override;

private:
    QPointer<QWidget> parent_;
};
