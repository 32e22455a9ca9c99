#pragma once

#include <QObject>

// Makes a button take a double click as one click: the second press of a double click is
// dropped. Installed on buttons whose click starts work on a thread, so that it starts once.
class IgnoreMultipleClicks : public QObject {
    Q_OBJECT

public:
    // The filter lives as long as the button; installing it again changes nothing.
    static void install(QObject* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
