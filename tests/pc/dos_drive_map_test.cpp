/*
 * Checks how DOS drive letters are tied to host folders: parsing a map given as text, choosing a
 * default one, and finding the drive that holds a given host folder. The three share a table of
 * folders indexed by letter, with A: at 0, C: at 2 and D: at 3, where an empty string means the
 * letter is not mapped.
 */
#include "pc/dos_drive_map.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(DosDriveMapTest, ParsesTheMapOrSaysWhyNot)
{
    struct Case {
        const char* text;
        bool ok;
        const char* c;  // C:'s folder when it parses
        const char* d;
    };
    // Letters may be in either case and any order, and one trailing semicolon is accepted.
    // Relative folders start from /start, so art gives /start/art and .. gives /. A space is kept
    // inside a folder's name but refused before a letter, and a letter given twice is an error,
    // not a replacement.
    const Case cases[] = {
        {"C=/some/folder;D=/other",  true, "/some/folder", "/other"},
        {                 "c=/art",  true,         "/art",       ""},
        {             "C=art;D=..",  true,   "/start/art",      "/"},
        {             "D=/x;C=/y;",  true,           "/y",     "/x"},
        {           "C=/a//b/./c/",  true,       "/a/b/c",       ""},
        {          "C=/my art;D=/",  true,      "/my art",      "/"},
        {                       "", false,             "",       ""},
        {                      ";", false,             "",       ""},
        {                      "C", false,             "",       ""},
        {                     "C=", false,             "",       ""},
        {                 "C:/art", false,             "",       ""},
        {                 "1=/art", false,             "",       ""},
        {                "CD=/art", false,             "",       ""},
        {              "C=/a;C=/b", false,             "",       ""},
        {             "C=/a; D=/b", false,             "",       ""},
    };
    for (const Case& c : cases) {
        pc::DriveFolders folders;
        std::string error;
        bool ok = pc::DosParseDriveMap(c.text, "/start", folders, error);
        EXPECT_EQ(ok, c.ok) << "map \"" << c.text << "\"";
        if (ok) {
            EXPECT_EQ(folders[2], c.c) << "map \"" << c.text << "\"";
            EXPECT_EQ(folders[3], c.d) << "map \"" << c.text << "\"";
        } else {
            EXPECT_FALSE(error.empty()) << "map \"" << c.text << "\"";
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line for \"" << c.text << "\"";
        }
    }
}

TEST(DosDriveMapTest, DefaultMap)
{
    struct Case {
        const char* start;
        const char* home;
        const char* c;
        const char* d;
    };
    // A start folder at or below home makes home C:; otherwise C: is the start folder itself.
    // /home/meat begins with the same characters as /home/me but is not below it, so whole path
    // components must be compared. D: is the root, and stays unmapped when C: already is.
    const Case cases[] = {
        {"/home/me/art", "/home/me",   "/home/me", "/"},
        {    "/home/me", "/home/me",   "/home/me", "/"},
        {    "/srv/art", "/home/me",   "/srv/art", "/"},
        {  "/home/meat", "/home/me", "/home/meat", "/"},
        {    "/srv/art",         "",   "/srv/art", "/"},
        {           "/", "/home/me",          "/",  ""},
        {        "/srv",        "/",          "/",  ""},
    };
    for (const Case& c : cases) {
        pc::DriveFolders folders = pc::DosDefaultDriveMap(c.start, c.home);
        EXPECT_EQ(folders[2], c.c) << "start " << c.start << " home " << c.home;
        EXPECT_EQ(folders[3], c.d) << "start " << c.start << " home " << c.home;
        EXPECT_TRUE(folders[0].empty() && folders[1].empty()) << "A: and B: only when mapped";
    }
}

TEST(DosDriveMapTest, TheDeepestMappingHoldsAFolder)
{
    // The three folders nest, so /home/me/art/new lies under all of them, and E:, index 4, must
    // win as the deepest.
    pc::DriveFolders folders;
    folders[2] = "/home/me";
    folders[3] = "/";
    folders[4] = "/home/me/art";
    // Receives the path components below the drive's folder. One vector serves the calls in turn,
    // so a result must replace the earlier one: docs alone, not new and docs.
    std::vector<std::string> below;
    EXPECT_EQ(pc::DosDeepestDrive(folders, "/home/me/art/new", below), 4);
    EXPECT_EQ(below, std::vector<std::string>{"new"});
    EXPECT_EQ(pc::DosDeepestDrive(folders, "/home/me/docs", below), 2);
    EXPECT_EQ(below, std::vector<std::string>{"docs"});
    EXPECT_EQ(pc::DosDeepestDrive(folders, "/home/meat", below), 3);
    EXPECT_EQ(below, (std::vector<std::string>{"home", "meat"}));
    EXPECT_EQ(pc::DosDeepestDrive(folders, "/home/me", below), 2);
    EXPECT_TRUE(below.empty());
    // With the root mapped some drive always matches; without it /srv lies under none, and the
    // answer is -1.
    folders[3].clear();
    EXPECT_EQ(pc::DosDeepestDrive(folders, "/srv", below), -1);
}

}  // namespace
