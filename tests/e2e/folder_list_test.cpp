// The browser's list over the kept folder listings: a change made through
// the program shows at once, one made behind its back (the F5 shell) once
// the list is read again, as entering a folder does.
#include "program_run.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using e2e::ListLine;
using e2e::Sandbox;

constexpr const char* kConfig =
    "1\r\nON\r\nON\r\n\r\n\r\nline 1: screen mode.. \r\n      : 1 = 80x25\r\n"
    "      : 2 = 80x50\r\nline 2: autoscroll ON or OFF\r\nline 3: bouncy ON or OFF\r\n";

// A folder is trusted as listed only once its last change is older than
// the file system's time stamp granularity; a user's folders are.
void LetSettle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

std::vector<std::string> Lines(const Sandbox& box, const std::string& dump)
{
    std::vector<std::string> screen = box.ScreenLines(dump);
    return {ListLine(screen, 20), ListLine(screen, 21), ListLine(screen, 22)};
}

TEST(FolderList, AFileDeletedInTheBrowserLeavesTheListAtOnce)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/art/a.ans", "a");
    box.WriteFile("c/art/b.ans", "b");
    box.WriteFile("c/art/c.ans", "c");
    LetSettle();
    // Into ART, down to A.ANS, delete it; the list is built again.
    e2e::Run run = box.Start("quibview", "idle\nkey Enter\nidle\nkey Down\nscreen @/before.txt\n"
                                         "key Del\nidle\nkey Right\nkey Enter\nidle\n"
                                         "screen @/after.txt\n");
    ASSERT_EQ(run.status, 3) << run.stderrText;
    EXPECT_EQ(Lines(box, "before.txt"),
              (std::vector<std::string>{"..                dir", "A.ANS", "B.ANS"}));
    EXPECT_FALSE(box.Exists("c/art/a.ans"));
    EXPECT_EQ(Lines(box, "after.txt"),
              (std::vector<std::string>{"..                dir", "B.ANS", "C.ANS"}));
}

TEST(FolderList, WhatTheShellChangedShowsOnceTheListIsReadAgain)
{
    Sandbox box;
    box.WriteFile("c/quibview.cfg", kConfig);
    box.WriteFile("c/art/old.ans", "old");
    box.WriteFile("c/art/gone.ans", "gone");
    // The "shell" works in the browser's folder behind the program's back.
    box.WriteFile("shell.sh", "#!/bin/sh\necho new > new.ans\nrm gone.ans\nmv old.ans aged.ans\n");
    std::filesystem::permissions(box.Root() / "shell.sh", std::filesystem::perms::owner_all);
    LetSettle();
    e2e::Run run = box.Start("quibview",
                             "idle\nkey Enter\nidle\nscreen @/before.txt\nkey F5\nidle\n"
                             "screen @/back.txt\nkey Enter\nidle\nkey Enter\nidle\n"
                             "screen @/again.txt\n",
                             "", "", {"COMSPEC=" + (box.Root() / "shell.sh").string()});
    ASSERT_EQ(run.status, 3) << run.stderrText;
    const std::vector<std::string> before = {"..                dir", "GONE.ANS", "OLD.ANS"};
    EXPECT_EQ(Lines(box, "before.txt"), before);
    EXPECT_EQ(Lines(box, "back.txt"), before) << "the list on screen stays until read again";
    EXPECT_EQ(Lines(box, "again.txt"),
              (std::vector<std::string>{"..                dir", "AGED.ANS", "NEW.ANS"}));
}

}  // namespace
