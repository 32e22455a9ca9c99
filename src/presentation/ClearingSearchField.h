#pragma once

#include <QLineEdit>
#include <QString>

// A search field that starts with its title as its text and as its placeholder; the first
// click into it while it still shows the title empties it. Return runs its action.
class ClearingSearchField : public QLineEdit {
    Q_OBJECT

public:
    explicit ClearingSearchField(QWidget* parent = nullptr);

    QString title() const { return title_; }
    // Keeps a copy as the placeholder text.
    void setTitleString(const QString& title);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString title_;
};
