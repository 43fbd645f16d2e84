#include <QTextCodec>

#include <gtest/gtest.h>

// Qt 5 can deadlock when the first threads of the global pool all look up the
// locale codec at once (they name themselves on start). Without an application
// object nobody has done it on the main thread yet, so do it here.
int main(int argc, char** argv) {
    QTextCodec::codecForLocale();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
