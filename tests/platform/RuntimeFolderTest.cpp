/*
 * Checks which folder ends up in XDG_RUNTIME_DIR when the variable is missing, and that a value
 * already set is kept. The cases run in order on one path below a temporary base: absent, present
 * with a looser mode, then replaced by a symbolic link, each starting from what the one before
 * left on disk. The environment belongs to the whole process, so changed variables are put back
 * for later tests.
 */
#include "platform/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using lustrane::platform::privateRuntimeFolder;
using lustrane::platform::providePrivateRuntimeFolder;

namespace {

// Runs providePrivateRuntimeFolder under TMPDIR=base without XDG_RUNTIME_DIR, and puts both back.
std::string providedUnder(const std::string& base, bool& provided) {
    const char* oldTmp = std::getenv("TMPDIR");
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv and unsetenv may invalidate what getenv returned. Afterwards the old
    // pointers serve only to tell an unset variable from an empty one.
    const std::string savedTmp = oldTmp ? oldTmp : "";
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    setenv("TMPDIR", base.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    provided = providePrivateRuntimeFolder();
    const char* now = std::getenv("XDG_RUNTIME_DIR");
    const std::string result = now ? now : "";
    oldTmp ? setenv("TMPDIR", savedTmp.c_str(), 1) : unsetenv("TMPDIR");
    oldRuntime ? setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    return result;
}

} // namespace

// A fresh folder is made private, an own folder of a looser mode is made private, and a link
// planted in its place is never taken.
TEST(RuntimeFolder, OnlyAPrivateFolderOfOurOwnIsGivenToQt) {
    char tmpl[] = "/tmp/lustrane-runtime-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string base = tmpl;
    const std::string folder = privateRuntimeFolder(base + "/");
    EXPECT_EQ(folder.rfind(base + "/runtime-", 0), 0u) << folder;
    struct stat st {};

    bool provided = false;
    EXPECT_EQ(providedUnder(base, provided), folder);
    EXPECT_TRUE(provided);
    // lstat does not follow links, so a link to a folder would fail the S_ISDIR check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    chmod(folder.c_str(), 0755);
    EXPECT_EQ(providedUnder(base, provided), folder);
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Frees the name for the link below; rmdir works because nothing was put into the folder.
    rmdir(folder.c_str());
    const std::string elsewhere = base + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_EQ(providedUnder(base, provided), "");
    EXPECT_FALSE(provided);
    // chmod follows links, so a mode change made through the planted link would show up here as
    // something other than 0755.
    ASSERT_EQ(lstat(elsewhere.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "the link's target is left alone";

    // A value of the user's own stays.
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = oldRuntime ? oldRuntime : "";
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    EXPECT_TRUE(providePrivateRuntimeFolder());
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), base);
    oldRuntime ? setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");

    // By now this path is the link, which rmdir would refuse. The base goes last, once it is
    // empty.
    unlink(folder.c_str());
    rmdir(elsewhere.c_str());
    rmdir(base.c_str());
}
