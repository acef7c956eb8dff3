// main() of the GUI test programs: a QApplication on the offscreen platform and,
// as in the program, the Qt boxes as the prompt service.
#include "gui/prompt.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    kelvora::gui::QtPrompt qtBoxes;
    kelvora::gui::setPrompt(&qtBoxes);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
