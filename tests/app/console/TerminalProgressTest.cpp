/*
 * Drives the progress display through callbacks for output, signal and clock, so that the test
 * moves time by hand and compares the exact bytes written, once without and once with a terminal.
 */
#include "app/console/TerminalProgress.h"

#include <gtest/gtest.h>

using namespace lustrane;

TEST(TerminalProgressTest, RedrawsAtMostTenTimesASecondAndOnlyOnATerminal) {
    for (bool terminal : {false, true}) {
        QByteArray written;
        qint64 now = 0;
        int signal = 0;
        TerminalProgress p([&](const QByteArray& t) { written += t; }, terminal, [&] { return signal; },
                           [&] { return now; });
        // The file index counts from 0, so 1 of 3 is shown as [2/3], and the path is cut to its
        // last part.
        p.beginFile(1, 3, "/some/where/b.jpg");
        for (int step = 1; step <= 20; ++step) {
            now += 20; // 50 updates a second
            p.setProgress(step / 20.0);
        }
        p.printLine("/some/where/b.jpg: Bevel, 0.40 s, rendered");
        if (!terminal) {
            EXPECT_EQ(written, "/some/where/b.jpg: Bevel, 0.40 s, rendered\n");
        } else {
            // The first draw, then one every 100 ms of the 400 ms: five lines,
            // the last wiped before the finished line.
            EXPECT_EQ(written.count('\r'), 6) << written.toStdString();
            EXPECT_TRUE(written.startsWith("\r[2/3]   0% b.jpg\x1b[K")) << written.toStdString();
            // Step 15 falls at 300 ms with 15/20 = 75%, step 20 at 400 ms with 100%; the steps
            // between draw nothing.
            EXPECT_TRUE(written.contains("\r[2/3]  75% b.jpg\x1b[K\r[2/3] 100% b.jpg\x1b[K"))
                << written.toStdString();
            EXPECT_TRUE(written.endsWith("\r\x1b[K/some/where/b.jpg: Bevel, 0.40 s, rendered\n"));
        }
        EXPECT_FALSE(p.isAborted());
        signal = 15;
        EXPECT_TRUE(p.isAborted());
    }
}
