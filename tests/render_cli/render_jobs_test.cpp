/*
 * Checks how FILE arguments turn into render jobs, and the pure helpers that name, size and
 * caption the images. The job tests run against a temporary folder on the real file system,
 * because whether a path splits into pack and member depends on what exists on disk. Plans are
 * compared through their absolute paths, and refused arguments through the lines added to the
 * failure list. The second group of tests needs no files and calls its helpers directly.
 */
#include "render_cli/picture_render.h"
#include "render_cli/render_jobs.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class RenderJobsTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/quib-render-jobs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        fs::remove_all(root);
    }
    std::string Touch(const std::string& relative) const
    {
        fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the byte is on file before
        // the path is returned.
        std::ofstream(p) << "x";
        return p.string();
    }
    fs::path root;
};

TEST_F(RenderJobsTest, APathThroughAFileNamesAPackMember)
{
    std::string pack = Touch("art/pack.zip");
    Touch("art/plain.ans");
    struct Case {
        std::string path;
        std::string host;
        std::string member;
    };
    // pack.zip exists as a file, so the path splits there and a doubled slash is swallowed. A lone
    // trailing slash names no member, and the path comes back whole. Nothing exists along the
    // missing path to split at.
    const Case cases[] = {
        {                   pack + "/NAME.ANS",                                  pack,  "NAME.ANS"},
        {                 pack + "//SUB/A.ANS",                                  pack, "SUB/A.ANS"},
        {                                 pack,                                  pack,          ""},
        {                           pack + "/",                            pack + "/",          ""},
        {    (root / "art/plain.ans").string(),     (root / "art/plain.ans").string(),          ""},
        {(root / "art/missing/X.ANS").string(), (root / "art/missing/X.ANS").string(),          ""},
    };
    for (const Case& c : cases) {
        PackPath split = SplitPackPath(c.path);
        EXPECT_EQ(split.host, c.host) << c.path;
        EXPECT_EQ(split.member, c.member) << c.path;
    }
}

TEST_F(RenderJobsTest, NamesAndPictures)
{
    EXPECT_EQ(ImageName("A.ANS", ""), "A.ANS.png");
    // Slashes inside the member become dashes, which keeps the image a single file name next to
    // the pack.
    EXPECT_EQ(ImageName("pack.zip", "SUB/A.ANS"), "pack.zip-SUB-A.ANS.png");
    for (const char* yes : {"a.ans", "B.ASC", "c.Ice", "d.nfo", "FILE_ID.DIZ", "read.me.txt"}) {
        EXPECT_TRUE(IsPictureName(yes)) << yes;
    }
    // The extension must match in full and follow a non-empty stem: ".ans" has no stem and ".ansi"
    // is too long.
    for (const char* no : {"a.png", "ans", ".ans", "a.ansi", "a.zip"}) {
        EXPECT_FALSE(IsPictureName(no)) << no;
    }
}

TEST_F(RenderJobsTest, OutputsAreAbsoluteAndMirrored)
{
    std::string a = Touch("art/a.ans");
    Touch("art/sub/b.diz");
    Touch("art/sub/skip.gif");
    std::string pack = Touch("packs/p.zip");
    RenderOptions beside;
    // The pack holds a single byte and no real archive, so planning must accept a member without
    // finding it there.
    beside.files = {a, pack + "/IN.ANS"};
    std::vector<std::string> failures;
    std::vector<RenderJob> jobs = PlanRenderJobs(beside, failures);
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].folder, (root / "art").string());
    EXPECT_EQ(jobs[0].entry, "a.ans");
    EXPECT_EQ(jobs[0].output, a + ".png");
    EXPECT_EQ(jobs[1].entry, "p.zip");
    EXPECT_EQ(jobs[1].member, "IN.ANS");
    EXPECT_EQ(jobs[1].output, (root / "packs/p.zip-IN.ANS.png").string());

    RenderOptions mirrored;
    mirrored.recursive = true;
    mirrored.folder    = (root / "out").string();
    // The part below the named folder is kept: art/sub/b.diz becomes out/sub/b.diz.png, without
    // "art". skip.gif is passed over without a failure line.
    mirrored.files     = {(root / "art").string()};
    jobs               = PlanRenderJobs(mirrored, failures);
    EXPECT_TRUE(failures.empty());
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].output, (root / "out/a.ans.png").string());
    EXPECT_EQ(jobs[1].output, (root / "out/sub/b.diz.png").string());
    EXPECT_EQ(jobs[1].folder, (root / "art/sub").string());
}

TEST_F(RenderJobsTest, WhatCannotBeAJobIsALine)
{
    std::string a = Touch("x/a.ans");
    std::string b = Touch("y/a.ans");
    RenderOptions o;
    o.folder = (root / "out").string();
    // One plan yields a job and three failures in argument order. Both a.ans files would become
    // out/a.ans.png, so the first keeps the name and b is refused.
    o.files  = {a, (root / "x").string(), (root / "missing.ans").string(), b};
    std::vector<std::string> failures;
    std::vector<RenderJob> jobs = PlanRenderJobs(o, failures);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].input, a);
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_NE(failures[0].find("is a folder"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("No such file"), std::string::npos) << failures[1];
    EXPECT_NE(failures[2].find(b + ": another FILE's image"), std::string::npos) << failures[2];
}

}  // namespace

namespace {

TEST(PictureRenderTest, OwnDosNamesNeedNoListing)
{
    for (const char* own : {"A.ANS", "AALOGO.ANS", "12DAYS01.ANS", "README", "X_Y-Z.D$Z"}) {
        EXPECT_TRUE(IsOwnDosName(own)) << own;
    }
    // Lower case sorts after the upper-case spelling; a '~' could be
    // another entry's alias; longer names, blanks and a second dot get aliases.
    for (const char* listed : {"a.ans", "Aalogo.ANS", "AALOG~1.ANS", "LONGERNAME.ANS", "A B.ANS",
                               "A.B.C", "A.ANSI", ""}) {
        EXPECT_FALSE(IsOwnDosName(listed)) << listed;
    }
}

TEST(PictureRenderTest, HeightsKeepWholeLines)
{
    struct Case {
        int lines, width, scale;
        bool aspect;
        int height;
    };
    // With aspect on, 720 wide stretches by 1.35 and 640 wide by 1.2. Rounding comes after
    // scaling: 8 lines at scale 4 give 38.4, so 38, while rounding first would give 40.
    const Case cases[] = {
        {  400, 720, 1, false,    400},
        {  400, 720, 2, false,    800},
        {  400, 720, 1,  true,    540},
        {  400, 640, 1,  true,    480},
        {  400, 720, 3,  true,   1620},
        {   48, 720, 1,  true,     65},
        {    8, 640, 4,  true,     38},
        {48000, 720, 4,  true, 259200},
    };
    for (const Case& c : cases) {
        int h = ImageHeight(c.lines, c.width, c.scale, c.aspect);
        EXPECT_EQ(h, c.height) << c.lines << " lines, " << c.width << " wide, scale " << c.scale;
        // Every line of the picture shows, in order, none skipped.
        int last = -1;
        // Starting from -1 forces the first line to be 0; each further row may repeat a line or
        // advance by one.
        for (int y = 0; y < h; y++) {
            int line = SourceLine(y, c.lines, h);
            ASSERT_TRUE(line == last || line == last + 1) << y;
            last = line;
        }
        EXPECT_EQ(last, c.lines - 1);
    }
}

TEST(PictureRenderTest, SauceTextsAreUtf8WithoutPadding)
{
    std::array<uint8_t, 128> record{};
    std::memcpy(record.data(), "SAUCE00", 7);
    // The title field starts at byte 7 and the author at 42. In code page 437, 82h is an accented
    // e and B0h a light shade, hence the UTF-8 expected below; the trailing spaces and zeros must
    // go.
    std::memcpy(record.data() + 7, "Caf\x82 \xB0   ", 9);
    std::memcpy(record.data() + 42, "Me", 2);
    SauceTexts texts = SauceTextsOf(record);
    EXPECT_EQ(texts.title, "Caf\xC3\xA9 \xE2\x96\x91");
    EXPECT_EQ(texts.author, "Me");
    record[5] = '1';  // not a record this format knows
    EXPECT_TRUE(SauceTextsOf(record).title.empty());
}

}  // namespace
