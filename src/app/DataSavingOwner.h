#pragma once

class AlertPresenter;

// What saving asks of the controller that owns it (main thread).
class DataSavingOwner {
public:
    virtual ~DataSavingOwner() = default;
    virtual AlertPresenter& alerts() = 0;
    virtual bool previewWindowIsVisible() const = 0;
    virtual void previewClose() = 0;
    // scanInfoOrSavingNotProcessing: cleared while a save runs, which refuses marking and
    // quitting.
    virtual void setScanInfoOrSavingNotProcessing(bool value) = 0;
    // Whether the outline's selected row is a file (then Preview may be pressed).
    virtual bool outlineSelectionIsFile() const = 0;
};
