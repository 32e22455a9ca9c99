#pragma once

#include <functional>

struct ButtonCommand;
struct TextFieldCommand;
struct SheetCommand;
struct ProgressIndicatorCommand;

// The four interface commands that workers send to the main thread. Main thread only.
class InterfaceCommands {
public:
    // Applies "setEnabled", "setHidden", "setTitle", "setImage", "setAlternateImagesState",
    // "resetButton" in that order.
    static void updateButton(const ButtonCommand& command);
    static void updateTextField(const TextFieldCommand& command);
    // Shows the sheet window-modal over its parent, in front and focused. didEnd, when given,
    // runs once with the return code when the sheet next ends.
    static void beginSheetWindow(const SheetCommand& command, std::function<void(int)> didEnd = {});
    // Ends the sheet and hides it before returning, so a waiting worker finds it gone.
    static void endSheetWindow(const SheetCommand& command);
    // Applies "setIndeterminate", "animation", "minValue", "maxValue", "doubleValue",
    // "incrementBy" in that order.
    static void updateProgressIndicator(const ProgressIndicatorCommand& command);
};
