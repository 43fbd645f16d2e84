#include "upload/BrowserOpener.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace lustrane::test {
namespace {

// The desktop's opener, as it behaves on a desktop without a browser: it prints
// the address it was given and fails. What it says must not reach our standard
// error (a log), and the failure must be seen.
TEST(BrowserOpenerTest, AFailingOpenerIsHeardOfButNotEchoed) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const struct {
        const char* script;
        bool opens;
    } cases[] = {
        {"#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\necho \"$1\"\nexit 3\n",
         false},
        {"#!/bin/sh\nexit 0\n", true},
    };
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    const QUrl address(
        QStringLiteral("https://auth.example.test/services/auth/?api_key=KEY123&api_sig=SIG456"));
    for (const auto& c : cases) {
        QFile opener(bin.filePath("xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly | QIODevice::Truncate));
        opener.write(c.script);
        opener.close();
        ASSERT_TRUE(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Our standard error and output into a file while the opener runs.
        const QString caught = bin.filePath("caught");
        const int file = ::open(QFile::encodeName(caught).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        const int savedErr = ::dup(STDERR_FILENO), savedOut = ::dup(STDOUT_FILENO);
        ::dup2(file, STDERR_FILENO);
        ::dup2(file, STDOUT_FILENO);
        const bool opened = openInBrowser(address);
        ::dup2(savedErr, STDERR_FILENO);
        ::dup2(savedOut, STDOUT_FILENO);
        ::close(savedErr);
        ::close(savedOut);
        ::close(file);
        EXPECT_EQ(opened, c.opens) << c.script;
        QFile heard(caught);
        ASSERT_TRUE(heard.open(QIODevice::ReadOnly));
        const QByteArray said = heard.readAll();
        EXPECT_FALSE(said.contains("KEY123") || said.contains("SIG456")) << said.constData();
    }
    qputenv("PATH", path);
}

} // namespace
} // namespace lustrane::test
