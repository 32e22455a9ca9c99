#include "ArchivableClasses.h"
#include "PreviewPlayer.h"
#include "QtMainThreadDispatcher.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char* argv[])
{
    // Test discovery runs this program outside ctest's environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PreviewPlayer::preferMemoryPlayback();
    QApplication app(argc, argv);
    ArchivableClasses::registerAll();
    // Workers of one test may post until the process ends.
    new QtMainThreadDispatcher;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
