#pragma once

#include <array>
#include <vector>

class HoverButton;
class MainWindow;
class PictureView;
class QIcon;
struct InterfacePictures;

// The pictures of the main screen and the three goal screens: each has a base picture and,
// over it, the explanation of the button under the mouse. Groups by screen: 0 "Main Screen",
// 1 "Recover Files", 2 "Recover Photos", 3 "Recover Partitions". Main thread only.
class GoalScreens {
public:
    struct Button {
        HoverButton* button;
        const QIcon* normal;
        const QIcon* explanation; // shown while the mouse is over the button
    };
    struct Group {
        PictureView* base;
        PictureView* imposed;
        const QIcon* explanation; // the goal's own, shown on entering its screen; none for 0
        std::array<Button, 3> buttons;
    };
    static Group group(MainWindow& window, const InterfacePictures& pictures, int which);

    // The goal screen as it is entered: wizard2 with the goal's explanation over it.
    static void showGoalPictures(MainWindow& window, const InterfacePictures& pictures, int which);
    // The main screen at rest: wizard, nothing over it.
    static void showMainScreenAtRest(MainWindow& window, const InterfacePictures& pictures);

    // For each button of the group under the mouse, its explanation over wizard2.
    static void changeImages(MainWindow& window, const InterfacePictures& pictures, int which);
    // Every button of the group not under the mouse gets its normal picture.
    static void resetImages(MainWindow& window, const InterfacePictures& pictures, int which);

    // The go-home buttons of the screens after the goal screens.
    static std::vector<HoverButton*> goHomeButtons(MainWindow& window);
    // Each go-home button shows home2_Normal and leaves its hover state.
    static void resetGoHomeButtons(MainWindow& window, const InterfacePictures& pictures);
};
