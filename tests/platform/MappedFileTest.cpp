/*
 * Checks that the bytes of an opened file outlive changes to it on disk, and that regular files,
 * even empty ones, open while other things are refused with a reason. Each test works in a
 * temporary Folder, declared first so that it is removed after the objects using it.
 */
#include "platform/MappedFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using lustrane::platform::MappedFile;

namespace {

// The destructor removes a fixed list of names. A test that creates another file has to add it
// there, or rmdir fails and the folder stays behind.
struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/lustrane-mapped-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Folder() {
        for (const char* n : {"/file.jpg", "/fifo.jpg", "/empty.jpg"})
            unlink((path + n).c_str());
        rmdir(path.c_str());
    }
};

} // namespace

// A file shortened by someone else after it was opened: our bytes stay ours
// (a mapping would fault with SIGBUS on the first touch of a lost page).
TEST(MappedFileTest, BytesSurviveTheFileBeingShortened) {
    Folder dir;
    const std::string path = dir.path + "/file.jpg";
    // One mebibyte of a pattern that runs through all 256 byte values, so lost data replaced by
    // zeros would show.
    std::string content(1 << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    MappedFile file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    // Stops the test on a wrong size, before memcmp could read past the end of the data.
    ASSERT_EQ(file.size(), content.size());
    EXPECT_EQ(std::memcmp(file.data(), content.data(), content.size()), 0);
}

// None of these may block or be taken for a file.
TEST(MappedFileTest, OnlyRegularFilesOpen) {
    Folder dir;
    // Nobody ever opens this pipe for writing, so an ordinary blocking open for reading would hang
    // the test.
    ASSERT_EQ(mkfifo((dir.path + "/fifo.jpg").c_str(), 0600), 0);
    FILE* f = std::fopen((dir.path + "/empty.jpg").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    struct Case {
        std::string path;
        bool opens;
        const char* error;
    } cases[] = {
        {dir.path + "/fifo.jpg", false, "it is not a regular file"},
        {dir.path, false, "it is a folder"},
        {"/dev/zero", false, "it is not a regular file"},
        {dir.path + "/missing.jpg", false, "No such file or directory"},
        {dir.path + "/empty.jpg", true, ""},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so no error text or size carries over from the one before.
        MappedFile file;
        EXPECT_EQ(file.open(c.path), c.opens) << c.path;
        if (!c.opens)
            EXPECT_EQ(file.errorText(), c.error) << c.path;
        else
            EXPECT_EQ(file.size(), 0u);
    }
}
