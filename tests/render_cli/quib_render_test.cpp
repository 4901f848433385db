// quib-render run as a user runs it, on pictures of our own in a temporary
// folder; each image is checked against the cells it was drawn from.

#include "pack_maker.h"
#include "program_run.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <png.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The VGA's text colours as the DAC shows them.
constexpr uint32_t kBlack      = 0x000000;
constexpr uint32_t kBlue       = 0x0000AA;
constexpr uint32_t kRed        = 0xAA0000;
constexpr uint32_t kLightGrey  = 0xAAAAAA;
// A bright colour is the normal one with 55h added to each of red, green and blue: 0000AA becomes
// 5555FF, and AA0000 becomes FF5555.
constexpr uint32_t kBrightBlue = 0x5555FF;
constexpr uint32_t kBrightRed  = 0xFF5555;

// In a forked child: becomes quib-render with `args`.
[[noreturn]] void ExecQuibRender(const std::vector<std::string>& args)
{
    // `words` owns the bytes that `argv` points into, so it must be complete before the first
    // pointer is taken; adding a word later could move the strings and leave pointers to freed
    // memory.
    std::vector<std::string> words = {e2e::ProgramPath("quib-render").string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process, which exit would run and flush a second time. No test expects 127, so a
    // program that could not be started shows up as a wrong status.
    _exit(127);
}

// A picture read back as plain RGB, one value a pixel, row after row from the top left. A failed
// read leaves the defaults: `ok` false and no pixels. At does no range check, so x must be below
// `width` and y below `height`.
struct Image {
    bool ok        = false;
    int width      = 0;
    int height     = 0;
    int bitDepth   = 0;
    // -1 is no PNG colour type, whereas 0 would mean greyscale.
    int colourType = -1;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
    std::map<std::string, std::string> texts;
    uint32_t At(int x, int y) const
    {
        return rgb[static_cast<size_t>(y) * width + x];
    }
};

// Decodes a PNG row by row into 0xRRGGBB values and gathers its text entries. A file that cannot
// be opened or is no valid PNG gives an Image with `ok` false, so tests can also use it to ask
// whether a picture was written at all. The pixel loop takes three bytes a pixel, which fits
// palette and 8-bit RGB images.
Image ReadImage(const fs::path& path)
{
    Image image;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return image;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info  = png_create_info_struct(png);
    // libpng reports a fatal error by jumping back to here, for example when the bytes are not a
    // PNG. An empty Image is returned, since `image` may be half filled by then.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return Image{};
    }
    png_init_io(png, f);
    png_read_info(png, info);
    // Depth and colour type are taken before the conversions below are applied; after
    // png_read_update_info the same calls would describe the expanded rows, 8-bit RGB, and not
    // what the file holds.
    image.bitDepth   = png_get_bit_depth(png, info);
    image.colourType = png_get_color_type(png, info);
    // Expanding turns palette indexes into RGB bytes and any transparency into an alpha channel;
    // stripping alpha then keeps a pixel at three bytes.
    png_set_expand(png);
    png_set_strip_alpha(png);
    // Must follow the conversions and precede png_get_rowbytes, so that the row buffer is sized
    // for expanded pixels: 720 pixels need 2160 bytes, against 360 when packed at 4 bits.
    png_read_update_info(png, info);
    image.width  = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    image.rgb.reserve(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; y++) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < image.width; x++) {
            image.rgb.push_back(uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 |
                                row[3 * x + 2]);
        }
    }
    // Reads on to the end of the file, so that text stored after the pixels is in `info` as well
    // when it is asked for below.
    png_read_end(png, info);
    png_textp text = nullptr;
    int count      = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < count; i++) {
        // The strings belong to `info` and are copied before it is destroyed. An international
        // text entry has its length in `itxt_length`, the other kinds in `text_length`. If a key
        // occurs twice, the later text wins.
        image.texts[text[i].key] = std::string(
            text[i].text, text[i].itxt_length > 0 ? text[i].itxt_length : text[i].text_length);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    // Set last, once the whole file has been read without an error jump.
    image.ok = true;
    return image;
}

// What one run left behind: its exit status and everything it wrote to standard error. The status
// stays -1 if the program did not exit by itself, for example when a signal ended it.
struct Outcome {
    int status = -1;
    std::string err;
    // Splits at newlines. The newline that ends the last message adds no empty line, so the count
    // equals the number of messages when each takes one line; no output gives no lines.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

// A SAUCE record after the Ctrl-Z that ends the picture.
std::string WithSauce(const std::string& picture, uint8_t flags, const std::string& font,
                      const std::string& title, const std::string& author)
{
    // The record is 128 bytes, and the fields not set below stay zero. Each replacement must keep
    // that length, because the fields are found by their offset.
    std::string record(128, '\0');
    record.replace(0, 7, "SAUCE00");
    // The title field is 35 bytes and the author field 20, both filled up with spaces. A longer
    // text would make the unsigned subtraction wrap round to a huge count, so callers must stay
    // within these sizes.
    std::string paddedTitle = title + std::string(35 - title.size(), ' ');
    record.replace(7, 35, paddedTitle);
    std::string paddedAuthor = author + std::string(20 - author.size(), ' ');
    record.replace(42, 20, paddedAuthor);
    uint32_t size = static_cast<uint32_t>(picture.size());
    for (int i = 0; i < 4; i++) {
        // The picture's size without the Ctrl-Z and the record, lowest byte first: 300 (12Ch) is
        // stored as 2C 01 00 00.
        record[90 + i] = static_cast<char>(size >> (8 * i));
    }
    record[94]  = 1;  // character
    record[95]  = 1;  // ANSI
    record[105] = static_cast<char>(flags);
    // The name overwrites as many zeros as it has characters, so the rest of the field stays zero.
    // It may have at most 22 characters, the space left from offset 106 to 128.
    record.replace(106, font.size(), font);
    return picture + '\x1A' + record;
}

// Row 1 of the cell picture: a bright red full block, a light grey dark
// shade (B2h: its 9th column is background), a horizontal line (C4h: its
// 9th column repeats the 8th), a blinking space on blue, and a blinking
// red full block on blue; then two more rows of text.
const std::string kCells = "\x1b[0;1;31m\xDB\x1b[0;37m\xB2\xC4\x1b[5;31;44m \xDB\x1b[0m\r\n"
                           "row two\r\n"
                           "row three\r\n";

// `rows` rows; row `marked` has a bright red block in column 1.
std::string Rows(int rows, int marked)
{
    std::string s;
    for (int r = 1; r <= rows; r++) {
        // Rows count from 1, so `marked` 0 marks none. The marked row holds nothing but the block,
        // and its colour is reset at once so that the rows after it stay light grey. Checking for
        // bright red in the first cell thus tells where a given row landed.
        s += r == marked ? "\x1b[1;31m\xDB\x1b[0m" : "line " + std::to_string(r);
        s += "\r\n";
    }
    return s;
}

// Gives each test its own new folder under /tmp and removes it afterwards. Tests put pictures
// there with Write and run the program with Render, or do both and read the image back with Draw.
class QuibRenderTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/quib-render-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // The calls that take an error code do not throw, so the clean-up goes on past an entry it
        // cannot change.
        std::error_code ec;
        // Folders a test made unreadable or unwritable are given back first.
        for (auto it = fs::recursive_directory_iterator(root, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // The iterator enters a folder when it moves on from it, so a locked folder is opened
            // up just before its contents are listed. Deleting files needs write permission on
            // their folder, hence this pass before remove_all.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(root, ec);
    }
    fs::path Write(const std::string& relative, const std::string& bytes) const
    {
        fs::path p = root / relative;
        fs::create_directories(p.parent_path());
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before a test starts the program. An existing file is overwritten.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Runs the program to its end in a child process and collects the exit status and standard
    // error. The child keeps the test's own working folder, so files under `root` have to be named
    // by their full path.
    Outcome Render(const std::vector<std::string>& args) const
    {
        // Standard error goes to a file, which takes any amount of output while the parent simply
        // waits. It also means that the program does not see a terminal there.
        fs::path errPath = root / ".stderr";
        pid_t pid        = fork();
        if (pid == 0) {
            int err  = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int null = open("/dev/null", O_RDWR);
            // Descriptors 0 to 2 survive execv, so the program starts with these in place: no
            // input, standard output dropped, standard error in the file.
            dup2(null, 0);
            dup2(null, 1);
            dup2(err, 2);
            ExecQuibRender(args);
        }
        Outcome run;
        int status = 0;
        waitpid(pid, &status, 0);
        // A death by signal becomes -1, which keeps a crash apart from the statuses 0, 1 and 2
        // that the tests expect.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(errPath);
        std::stringstream text;
        text << in.rdbuf();
        run.err = text.str();
        // Removed so that later searches of the folder do not meet it.
        fs::remove(errPath);
        return run;
    }
    // Renders `picture` with `options` and reads the image back.
    Image Draw(const std::string& picture, std::vector<std::string> options) const
    {
        // The same two names serve every call, so a second Draw in a test replaces the picture and
        // the image of the first. Results must be kept as Image values, not as paths.
        fs::path in  = Write("pic.ans", picture);
        fs::path out = root / "pic.png";
        options.insert(options.end(), {"-q", "-o", out.string(), in.string()});
        Outcome run = Render(options);
        // An ASSERT macro returns without a value and so cannot stand in a function that returns
        // an Image. After a failure here the test goes on, and its own check of `ok` decides.
        EXPECT_EQ(run.status, 0) << run.err;
        return ReadImage(out);
    }
    // Every file left under the root whose name marks an unfinished image.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (e.path().filename().string().find(".partial") != std::string::npos) {
                found.push_back(e.path().string());
            }
        }
        return found;
    }

    fs::path root;
};

TEST_F(QuibRenderTest, CellsAreDrawnAsTheVgaShowsThem)
{
    Image im = Draw(kCells, {});
    ASSERT_TRUE(im.ok);
    // 80 columns of 9 pixels. Cell n, counted from 0, starts at x = 9 * n, so the five cells of
    // row 1 start at 0, 9, 18, 27 and 36.
    EXPECT_EQ(im.width, 720);
    EXPECT_EQ(im.height, 3 * 16);  // rows 1 to the lowest row reached
    EXPECT_EQ(im.colourType, PNG_COLOR_TYPE_PALETTE);
    // Four bits a pixel hold 16 palette entries, as many as there are text colours.
    EXPECT_EQ(im.bitDepth, 4);
    bool lineSeen = false;
    for (int y = 0; y < 16; y++) {
        // The full block fills all 9 columns (DBh repeats its 8th).
        for (int x = 0; x < 9; x++) {
            ASSERT_EQ(im.At(x, y), kBrightRed) << "x " << x << " y " << y;
        }
        // The shade is no line-drawing character: its 9th column is background.
        EXPECT_EQ(im.At(9 + 8, y), kBlack) << "y " << y;
        // The horizontal line's 9th column repeats its 8th.
        EXPECT_EQ(im.At(18 + 8, y), im.At(18 + 7, y)) << "y " << y;
        // Equal 8th and 9th columns would also be found in an empty cell, so at least one line of
        // the glyph must really be light grey.
        lineSeen = lineSeen || im.At(18 + 7, y) == kLightGrey;
        // The blinking cells in their visible phase, on blue (bit 7 blinks).
        EXPECT_EQ(im.At(27 + 4, y), kBlue) << "y " << y;
        EXPECT_EQ(im.At(36 + 4, y), kRed) << "y " << y;
    }
    EXPECT_TRUE(lineSeen);
}

TEST_F(QuibRenderTest, IceGivesBrightBackgroundsInsteadOfBlinking)
{
    Image im = Draw(kCells, {"--ice"});
    ASSERT_TRUE(im.ok);
    // Blue background plus blink turns into bright blue, checked at the middle of the cell.
    EXPECT_EQ(im.At(27 + 4, 8), kBrightBlue);
    EXPECT_EQ(im.At(36 + 4, 8), kRed);  // the blinking block stays, on bright blue
    // x 44 is the block's 9th column. Red here shows that the block's 8th column is repeated over
    // the bright background.
    EXPECT_EQ(im.At(36 + 8, 8), kRed);
}

TEST_F(QuibRenderTest, SizesFollowTheOptions)
{
    // Widths are 80 cells of 9 or 8 dots times the scale. Heights are 16 lines a row, or 8 in
    // 80x50: three rows give 48 or 24. With 4:3 the height is three quarters of the width, 720 to
    // 540 and 640 to 480. A single screen is drawn at its full 400 lines even if the text fills
    // part of it, as with rows 51 to 60 in 80x50.
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string picture;
        int width;
        int height;
    };
    // The formatter's array alignment fails on these rows.
    // clang-format off
    const Case cases[] = {
        {"default", {}, kCells, 720, 48},
        {"8 dots", {"--8"}, kCells, 640, 48},
        {"80x50", {"--mode", "50"}, kCells, 720, 24},
        {"80x25 said", {"--mode=25"}, kCells, 720, 48},
        {"scale 2", {"--scale", "2"}, kCells, 1440, 96},
        {"scale 4, 8 dots", {"--scale", "4", "--8"}, kCells, 2560, 192},
        {"one screen, 4:3", {"--aspect", "4:3"}, Rows(25, 0), 720, 540},
        {"one screen, 4:3, 8 dots", {"--aspect", "4:3", "--8"}, Rows(25, 0), 640, 480},
        {"one screen, 4:3, scale 2", {"--aspect", "4:3", "--scale", "2"}, Rows(25, 0), 1440,
         1080},
        {"screen 2 of 60 rows", {"--screen", "2"}, Rows(60, 26), 720, 400},
        {"screen 2 of 60 rows in 80x50", {"--screen", "2", "--mode", "50"}, Rows(60, 51), 720,
         400},
    };
    // clang-format on
    for (const Case& c : cases) {
        Image im = Draw(c.picture, c.options);
        ASSERT_TRUE(im.ok) << c.name;
        EXPECT_EQ(im.width, c.width) << c.name;
        EXPECT_EQ(im.height, c.height) << c.name;
    }
}

TEST_F(QuibRenderTest, ScaledAndStretchedPixelsAreWholePixelsOfTheCells)
{
    Image scaled = Draw(kCells, {"--scale", "2"});
    ASSERT_TRUE(scaled.ok);
    // The last pixel of the doubled block, whose cell covers x 0 to 17 and y 0 to 31.
    EXPECT_EQ(scaled.At(17, 31), kBrightRed);     // the block, 18 by 32 pixels
    // Column 17 of the unscaled image, doubled, covers x 34 and 35; this is the second of them.
    EXPECT_EQ(scaled.At(2 * 17 + 1, 5), kBlack);  // the shade's 9th column, twice
    Image wide = Draw(kCells, {"--8"});
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(wide.At(7, 4), kBrightRed);
    EXPECT_EQ(wide.At(32 + 4, 4), kRed);  // the fifth cell starts at 32
    Image tall = Draw(Rows(25, 25), {"--aspect", "4:3"});
    ASSERT_TRUE(tall.ok);
    // Row 25 is the last of 400 lines; 540 lines show it at the bottom, and
    // every image line is one line of the picture: only text colours.
    // Its 16 lines (384-399) become lines 519-539: 21 of them.
    for (int y = 519; y <= 539; y++) {
        EXPECT_EQ(tall.At(0, y), kBrightRed) << y;
    }
    EXPECT_NE(tall.At(0, 518), kBrightRed);
    // Blending neighbouring lines while stretching would give in-between colours, which this finds
    // anywhere in the image. ASSERT stops at the first one, where EXPECT could report thousands.
    for (uint32_t c : tall.rgb) {
        ASSERT_TRUE(c == kBlack || c == kLightGrey || c == kBrightRed) << std::hex << c;
    }
}

TEST_F(QuibRenderTest, AFullViewerPictureIsTheSameCompressedWholeOrARowAtATime)
{
    // The viewer's 205 rows in every colour pair and glyph kind: at scale 1
    // its image is compressed in one piece, at scale 2 (four times the
    // bytes) a row at a time; the two must show the same pixels.
    std::string picture;
    for (int r = 1; r <= 205; r++) {
        // Odd rows are bold, the foreground changes with each row and the background every eight
        // rows. Row 9, for example, gets 0;1;31;41: bold red on red.
        picture += "\x1b[0;" + std::string(r % 2 ? "1;" : "") + std::to_string(30 + r % 8) + ";" +
                   std::to_string(40 + (r / 8) % 8) + "m";
        // 79 cells stay one short of the full width, so no wrap at the right edge can add rows to
        // the 205 that are expected.
        for (int c = 0; c < 79; c++) {
            // Runs through the 48 codes B0h to DFh, which are the shades, line-drawing characters
            // and blocks, shifted by one cell from row to row.
            picture += static_cast<char>(0xB0 + (r + c) % 48);
        }
        picture += "\r\n";
    }
    Image whole = Draw(picture, {});
    Image rows  = Draw(picture, {"--scale", "2"});
    ASSERT_TRUE(whole.ok && rows.ok);
    ASSERT_EQ(whole.height, 205 * 16);
    // The exact sizes are asserted first because the loop below reads both images without range
    // checks.
    ASSERT_EQ(rows.width, 2 * whole.width);
    ASSERT_EQ(rows.height, 2 * whole.height);
    EXPECT_EQ(whole.bitDepth, 4);
    EXPECT_EQ(rows.bitDepth, 4);
    for (int y = 0; y < rows.height; y++) {
        for (int x = 0; x < rows.width; x++) {
            // Each pixel of the small image must fill a 2 by 2 square of the large one: (5, 7) is
            // compared with (2, 3). About 9.4 million pixels are compared, so the first difference
            // ends the test.
            ASSERT_EQ(rows.At(x, y), whole.At(x / 2, y / 2)) << x << "," << y;
        }
    }
}

TEST_F(QuibRenderTest, ScreenTakesItsRowsAndAMissingScreenFails)
{
    Image second = Draw(Rows(60, 26), {"--screen", "2"});
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.At(0, 0), kBrightRed);  // row 26 at the top
    Write("pic.ans", Rows(60, 26));
    // Screen 4 would begin at row 76, while 60 rows reach no further than screen 3.
    Outcome run = Render({"-q", "--screen", "4", (root / "pic.ans").string()});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.Lines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("pic.ans"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no screen 4"), std::string::npos) << run.err;
}

TEST_F(QuibRenderTest, AllDrawsTheWholeTallPicture)
{
    Image viewer = Draw(Rows(300, 300), {});
    ASSERT_TRUE(viewer.ok);
    // The two bounds leave room for a few rows more than 205, but not for the whole picture.
    EXPECT_LT(viewer.height, 300 * 16);  // as the viewer loads it: about 205 rows
    EXPECT_GE(viewer.height, 205 * 16);
    Image all = Draw(Rows(300, 300), {"--all"});
    ASSERT_TRUE(all.ok);
    EXPECT_EQ(all.height, 300 * 16);
    EXPECT_EQ(all.At(4, 299 * 16 + 8), kBrightRed);
    EXPECT_NE(all.At(4, 298 * 16 + 8), kBrightRed);
    // The SAUCE-aware viewer loads tall pictures whole, record or not.
    Image sauce = Draw(Rows(300, 300), {"--sauce"});
    ASSERT_TRUE(sauce.ok);
    EXPECT_EQ(sauce.height, 300 * 16);
    // Beyond the tall buffer's 3000 rows, the rows it holds.
    Image longest = Draw(Rows(3100, 3000), {"--all", "--mode", "50"});
    ASSERT_TRUE(longest.ok);
    EXPECT_EQ(longest.height, 3000 * 8);
    // Row 3000 is marked and is the last one in the image, so the rows dropped are those after it
    // and not the first ones. Cells are 8 lines high here, so 4 lines down is the middle.
    EXPECT_EQ(longest.At(4, 2999 * 8 + 4), kBrightRed);
}

TEST_F(QuibRenderTest, SauceRulesAndTexts)
{
    // iCE colours, 8-pixel letter spacing (bits 1-2 = 01), the 80x50 font;
    // a title with an e acute of code page 437.
    std::string picture = WithSauce(kCells, 0x03, "IBM VGA50", "Caf\x82", "Somebody");
    Image sauce         = Draw(picture, {"--sauce"});
    ASSERT_TRUE(sauce.ok);
    // 80 cells of 8 pixels, from the spacing bits in the flags; the height below, 8 lines a row,
    // comes from the font name. No display option but --sauce was given.
    EXPECT_EQ(sauce.width, 640);
    EXPECT_EQ(sauce.height, 3 * 8);
    EXPECT_EQ(sauce.At(24 + 4, 4), kBrightBlue);  // the blinking space, 8 pixels a cell
    // Byte 82h of code page 437 is U+00E9, which is C3 A9 in UTF-8. The exact match also shows
    // that the spaces filling up the field are gone.
    EXPECT_EQ(sauce.texts["Title"], "Caf\xC3\xA9");
    EXPECT_EQ(sauce.texts["Author"], "Somebody");
    // Without --sauce the record's texts still name the image; the display
    // is the viewer's.
    Image plain = Draw(picture, {});
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.width, 720);
    EXPECT_EQ(plain.height, 3 * 16);
    EXPECT_EQ(plain.At(27 + 4, 4), kBlue);
    EXPECT_EQ(plain.texts["Title"], "Caf\xC3\xA9");
    // No record, no texts.
    Image none = Draw(kCells, {});
    EXPECT_TRUE(none.texts.empty());
}

TEST_F(QuibRenderTest, OutputsGoBesideIntoAFolderOrMirrored)
{
    Write("art/a.ans", kCells);
    // The extensions in mixed case show that -r picks files whatever the case of their names,
    // while the .doc and .png files below are to be passed over.
    Write("art/sub/b.ASC", kCells);
    Write("art/sub/deeper/c.Nfo", kCells);
    Write("art/notes.doc", kCells);
    Write("art/sub/picture.png", "not a picture");
    Outcome beside = Render({"-q", (root / "art/a.ans").string()});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(ReadImage(root / "art/a.ans.png").ok);
    // With -r the path below the given folder is rebuilt under the output folder; `art` itself is
    // not part of it.
    Outcome mirrored = Render({"-q", "-r", "-d", (root / "out").string(), (root / "art").string()});
    EXPECT_EQ(mirrored.status, 0) << mirrored.err;
    EXPECT_TRUE(ReadImage(root / "out/a.ans.png").ok);
    EXPECT_TRUE(ReadImage(root / "out/sub/b.ASC.png").ok);
    EXPECT_TRUE(ReadImage(root / "out/sub/deeper/c.Nfo.png").ok);
    EXPECT_FALSE(fs::exists(root / "out/notes.doc.png"));
    EXPECT_FALSE(fs::exists(root / "out/sub/picture.png.png"));
    // A folder without -r is one failure; the file beside it is drawn.
    Outcome folder = Render({"-q", "-d", (root / "flat").string(), (root / "art").string(),
                             (root / "art/a.ans").string()});
    EXPECT_EQ(folder.status, 1);
    ASSERT_EQ(folder.Lines().size(), 1u) << folder.err;
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos);
    EXPECT_TRUE(ReadImage(root / "flat/a.ans.png").ok);
}

TEST_F(QuibRenderTest, RecursiveDrawsThePicturesInPacksToo)
{
    // A pack inside the pack is one level too deep and is left alone; a
    // file that only has a pack's name is no pack.
    const PackMember inner[] = {
        {"DEEP.ANS", Rows(6, 6), false, 0}
    };
    // Each drawable picture has its own number of rows and its own marked row, so an image made
    // from the wrong member would be noticed.
    const PackMember members[] = {
        {    "ONE.ANS",                       Rows(2,     1), false, 0 },
        {"SUB/TWO.NFO",                       Rows(3,     3), false, 0 },
        { "README.DOC",                       kCells,  false,     0  },
        {  "INNER.ZIP", MakePack(PackFormat::PackZip, inner), false, 0},
    };
    Write("art/a.ans", Rows(4, 2));
    Write("art/packs/pack.zip", MakePack(PackFormat::PackZip, members));
    Write("art/fake.zip", "no pack");
    Outcome run = Render({"-q", "-r", "-d", (root / "out").string(), (root / "art").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    struct Case {
        const char* image;
        int rows;
        int marked;
    };
    // A member's image is named after the pack, a hyphen and the member, with the slash in
    // SUB/TWO.NFO turned into a hyphen. It lies in the pack's folder and needs no subfolder.
    const Case cases[] = {
        {                     "out/a.ans.png", 4, 2},
        {    "out/packs/pack.zip-ONE.ANS.png", 2, 1},
        {"out/packs/pack.zip-SUB-TWO.NFO.png", 3, 3},
    };
    for (const Case& c : cases) {
        Image image = ReadImage(root / c.image);
        ASSERT_TRUE(image.ok) << c.image;
        EXPECT_EQ(image.height, c.rows * 16) << c.image;
        EXPECT_EQ(image.At(4, (c.marked - 1) * 16 + 8), kBrightRed) << c.image;
    }
    // The complete list of files is compared, so an image made from README.DOC, the inner pack or
    // fake.zip would fail the test too. It is sorted because a folder is listed in no particular
    // order.
    std::vector<std::string> images;
    for (const auto& e : fs::recursive_directory_iterator(root / "out")) {
        if (e.is_regular_file()) {
            images.push_back(e.path().lexically_relative(root).string());
        }
    }
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::string>{"out/a.ans.png", "out/packs/pack.zip-ONE.ANS.png",
                                                "out/packs/pack.zip-SUB-TWO.NFO.png"}));
    // A pack given to -r itself: its pictures beside it.
    Outcome given = Render({"-q", "-r", (root / "art/packs/pack.zip").string()});
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_TRUE(ReadImage(root / "art/packs/pack.zip-ONE.ANS.png").ok);
    EXPECT_TRUE(ReadImage(root / "art/packs/pack.zip-SUB-TWO.NFO.png").ok);
}

TEST_F(QuibRenderTest, EachFileIsDrawnFromItselfWhateverDosCallsIt)
{
    // Spellings of one DOS name, and a long name that DOS knows by an alias.
    fs::path lower  = Write("art/b.ans", Rows(2, 1));
    fs::path upper  = Write("art/B.ANS", Rows(3, 3));
    fs::path mixed  = Write("art/B.ans", Rows(4, 2));
    fs::path longer = Write("art/a long name; with=signs.ans", Rows(5, 5));
    Outcome run     = Render({"-q", "-d", (root / "out").string(), lower.string(), upper.string(),
                              mixed.string(), longer.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    Image a = ReadImage(root / "out/b.ans.png");
    Image b = ReadImage(root / "out/B.ANS.png");
    Image c = ReadImage(root / "out/B.ans.png");
    Image d = ReadImage(root / "out/a long name; with=signs.ans.png");
    EXPECT_EQ(a.height, 2 * 16);
    EXPECT_EQ(a.At(4, 8), kBrightRed);
    EXPECT_EQ(b.height, 3 * 16);
    EXPECT_EQ(b.At(4, 2 * 16 + 8), kBrightRed);
    EXPECT_EQ(c.height, 4 * 16);
    EXPECT_EQ(c.At(4, 16 + 8), kBrightRed);
    EXPECT_EQ(d.height, 5 * 16);
    EXPECT_EQ(d.At(4, 4 * 16 + 8), kBrightRed);
}

TEST_F(QuibRenderTest, TwoFilesOfOneNameIntoOneFolderAreOneFailure)
{
    Write("x/same.ans", kCells);
    // 30 rows would give 480 lines against the 48 of the first file, so the height checked at the
    // end shows whose image was kept.
    Write("y/same.ans", Rows(30, 1));
    Outcome run = Render({"-q", "-d", (root / "out").string(), (root / "x/same.ans").string(),
                          (root / "y/same.ans").string()});
    EXPECT_EQ(run.status, 1);
    ASSERT_EQ(run.Lines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("y/same.ans"), std::string::npos) << run.err;
    EXPECT_EQ(ReadImage(root / "out/same.ans.png").height, 48);  // the first one's
}

TEST_F(QuibRenderTest, AnExistingImageIsReplacedOrWithNKept)
{
    fs::path in = Write("pic.ans", kCells);
    // These bytes are no PNG, so a later successful read proves that the file was replaced.
    Write("pic.ans.png", "old");
    Outcome kept = Render({"-q", "-n", in.string()});
    EXPECT_EQ(kept.status, 0) << kept.err;
    std::ifstream old(root / "pic.ans.png");
    // The extra parentheses keep this from being read as a function declaration; the empty braces
    // stand for the end-of-stream iterator.
    std::string text((std::istreambuf_iterator<char>(old)), {});
    EXPECT_EQ(text, "old");
    Outcome replaced = Render({"-q", in.string()});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_TRUE(ReadImage(root / "pic.ans.png").ok);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(QuibRenderTest, AnImageIsWrittenThroughALinkAndIntoAPipe)
{
    fs::path in = Write("pic.ans", kCells);
    Write("real.png", "old");
    // A relative target is looked up from the link's own folder, so this points at real.png under
    // `root`.
    fs::create_symlink("real.png", root / "link.png");
    Outcome linked = Render({"-q", "-o", (root / "link.png").string(), in.string()});
    EXPECT_EQ(linked.status, 0) << linked.err;
    // Renaming a finished file over the link would have replaced the link itself; it must remain,
    // with the image in its target.
    EXPECT_TRUE(fs::is_symlink(root / "link.png"));
    EXPECT_EQ(ReadImage(root / "real.png").height, 48);
    fs::create_symlink("nowhere.png", root / "dangling.png");
    Outcome dangling = Render({"-q", "-o", (root / "dangling.png").string(), in.string()});
    EXPECT_EQ(dangling.status, 1);
    EXPECT_NE(dangling.err.find("a link to nothing"), std::string::npos) << dangling.err;
    EXPECT_FALSE(fs::exists(root / "nowhere.png"));
    // A pipe is written in place: no temporary file can be renamed over it.
    fs::path fifo = root / "fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opening a pipe for writing waits until somebody opens it for reading, so a second process
    // must be reading while the program runs.
    pid_t reader = fork();
    if (reader == 0) {
        std::ifstream from(fifo, std::ios::binary);
        std::ofstream to(root / "from-fifo.png", std::ios::binary);
        to << from.rdbuf();
        // _exit runs no destructors, so without this close the bytes still in the stream's buffer
        // would be lost.
        to.close();
        _exit(0);
    }
    Outcome piped = Render({"-q", "-o", fifo.string(), in.string()});
    // The copy is complete once the reader has ended, so it is waited for before the copy is read.
    waitpid(reader, nullptr, 0);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(ReadImage(root / "from-fifo.png").height, 48);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(QuibRenderTest, BadInputIsOneLineEachAndTheRestIsDrawn)
{
    fs::path good1 = Write("in/good1.ans", kCells);
    fs::path good2 = Write("in/good2.ans", kCells);
    fs::path empty = Write("in/empty.ans", "");
    fs::create_directories(root / "in/folder.ans");
    fs::path huge = root / "in/huge.ans";
    {
        int fd = open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data, so hardly any disk space is used. The shift is
        // done in off_t because 5 << 30 does not fit a 32-bit int.
        ASSERT_EQ(ftruncate(fd, off_t{5} << 30), 0);  // sparse: 5 GiB of nothing
        close(fd);
    }
    std::vector<std::string> bad  = {empty.string(), (root / "in/folder.ans").string(),
                                     huge.string(), (root / "in/missing.ans").string()};
    // Good files stand first and last with the bad ones between them, so stopping at the first
    // failure would lose good2's image.
    std::vector<std::string> args = {"-q", "-d", (root / "out").string(), good1.string()};
    args.insert(args.end(), bad.begin(), bad.end());
    args.push_back(good2.string());
    for (const char* workers : {"1", "4"}) {
        // Images from the round with one worker must not satisfy the checks of the round with
        // four.
        fs::remove_all(root / "out");
        std::vector<std::string> withJobs = args;
        withJobs.insert(withJobs.begin(), {"-j", workers});
        Outcome run = Render(withJobs);
        EXPECT_EQ(run.status, 1) << workers;
        std::vector<std::string> lines = run.Lines();
        ASSERT_EQ(lines.size(), bad.size()) << workers << "\n" << run.err;
        for (const std::string& path : bad) {
            int naming = 0;
            for (const std::string& line : lines) {
                // Adds 1 for each line that names the file. The colon marks the end of the path in
                // the message. As there are as many lines as bad files, one match for each path
                // leaves no line over.
                naming += line.find(path + ":") != std::string::npos;
            }
            EXPECT_EQ(naming, 1) << path << "\n" << run.err;
        }
        EXPECT_TRUE(ReadImage(root / "out/good1.ans.png").ok) << workers;
        EXPECT_TRUE(ReadImage(root / "out/good2.ans.png").ok) << workers;
        EXPECT_FALSE(fs::exists(root / "out/empty.ans.png"));
        EXPECT_FALSE(fs::exists(root / "out/huge.ans.png"));
        EXPECT_TRUE(Leftovers().empty());
    }
}

TEST_F(QuibRenderTest, AFileCutByTheByteLimitIsDrawnWithANote)
{
    // Cursor moves only: no row is ever passed, so only the 4 MiB bound ends it.
    std::string moves;
    // 6 MiB of three-byte moves, well past the 4 MiB bound.
    while (moves.size() < (6u << 20)) {
        moves += "\x1b[A";
    }
    // The block comes first, so it lies within the part that is read, and the cursor moves after
    // it print nothing over it.
    fs::path in = Write("moves.ans", "\x1b[1;31m\xDB" + moves);
    Outcome run = Render({"-q", in.string()});
    // Cutting a file is a note and not a failure, so the status stays 0 although a line is
    // printed.
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.Lines().size(), 1u) << run.err;
    EXPECT_NE(run.err.find("first 4 MiB"), std::string::npos) << run.err;
    EXPECT_EQ(ReadImage(root / "moves.ans.png").At(0, 0), kBrightRed);
}

TEST_F(QuibRenderTest, UnreadableFileAndUnwritableFolderAreOneLineEach)
{
    REQUIRE_PERMISSIONS();
    fs::path good     = Write("in/good.ans", kCells);
    fs::path secret   = Write("in/secret.ans", kCells);
    fs::path readOnly = Write("ro/pic.ans", kCells);
    fs::permissions(secret, fs::perms::none);
    // Reading and entering stay allowed, so the picture itself can be opened; creating the image
    // beside it is what must fail.
    fs::permissions(root / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    Outcome run = Render({"-q", secret.string(), readOnly.string(), good.string()});
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u) << run.err;
    // The messages are expected in the order of the arguments: the unreadable file first, then the
    // folder that cannot be written.
    EXPECT_NE(lines[0].find(secret.string() + ": Permission denied"), std::string::npos) << run.err;
    EXPECT_NE(lines[1].find("cannot write " + (root / "ro/pic.ans.png").string()),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(ReadImage(root / "in/good.ans.png").ok);
    EXPECT_FALSE(fs::exists(root / "in/secret.ans.png"));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(QuibRenderTest, OneWorkerOrEightGiveTheSameImages)
{
    for (int i = 0; i < 24; i++) {
        // Varies colours, shades and length with i. For i = 9 that is red on red, 63 shade
        // characters and then 29 rows with row 4 marked; when i is a multiple of 5, no row is
        // marked.
        std::string picture = "\x1b[" + std::to_string(30 + i % 8) + ";4" + std::to_string(i % 8) +
                              "m" + std::string(i * 7 % 80, '\xB1') + "\x1b[0m\r\n" +
                              Rows(i * 11 % 70, i % 5);
        Write("folder/" + std::string(i % 3 == 0 ? "sub/" : "") + "p" + std::to_string(i) +
                  (i % 2 == 0 ? ".ans" : ".ICE"),
              picture);
    }
    Outcome one =
        Render({"-q", "-j", "1", "-r", "-d", (root / "one").string(), (root / "folder").string()});
    // This run has other display options, so its images differ from those of the first run, and
    // below only their presence is checked. The options after the folder must be accepted there
    // too.
    Outcome eight      = Render({"-q", "-j", "8", "-r", "-d", (root / "eight").string(),
                                 (root / "folder").string(), "--ice", "--scale", "2"});
    // Same options as the first run except for the number of workers, so the files must agree byte
    // for byte.
    Outcome eightPlain = Render(
        {"-q", "-j8", "-r", "-d", (root / "eight-plain").string(), (root / "folder").string()});
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(eight.status, 0) << eight.err;
    ASSERT_EQ(eightPlain.status, 0) << eightPlain.err;
    int compared = 0;
    for (const auto& e : fs::recursive_directory_iterator(root / "one")) {
        if (!e.is_regular_file()) {
            continue;
        }
        fs::path relative = e.path().lexically_relative(root / "one");
        std::ifstream a(e.path(), std::ios::binary),
            b(root / "eight-plain" / relative, std::ios::binary);
        std::string bytesA((std::istreambuf_iterator<char>(a)), {});
        std::string bytesB((std::istreambuf_iterator<char>(b)), {});
        EXPECT_EQ(bytesA, bytesB) << relative;
        EXPECT_TRUE(fs::exists(root / "eight" / relative)) << relative;
        compared++;
    }
    // The loop would also pass on an empty folder; the count makes sure that all 24 images were
    // compared.
    EXPECT_EQ(compared, 24);
}

// Runs quib-render with its standard error on a pseudo-terminal; what it
// wrote there.
std::string OnTerminal(const std::vector<std::string>& args)
{
    int master = -1;
    pid_t pid  = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // forkpty puts all three standard descriptors on the terminal. Input and output are moved
        // away, so what the parent reads is standard error.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        ExecQuibRender(args);
    }
    std::string text;
    char buffer[4096];
    // Ends on 0 or on an error, since on Linux reading from the master side fails once the child
    // has closed the terminal. Reading comes before waitpid, because a child with more output than
    // the terminal buffers would otherwise block for good.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    waitpid(pid, nullptr, 0);
    return text;
}

TEST_F(QuibRenderTest, AProgressLineOnATerminalUnlessQuiet)
{
    std::vector<std::string> files;
    for (int i = 0; i < 6; i++) {
        files.push_back(Write("many/p" + std::to_string(i) + ".ans", kCells).string());
    }
    // No -q here, so the six files on a terminal should bring up the progress line.
    std::vector<std::string> args = {"-d", (root / "out").string()};
    args.insert(args.end(), files.begin(), files.end());
    std::string shown = OnTerminal(args);
    EXPECT_NE(shown.find("\rquib-render: 6 of 6 files"), std::string::npos) << shown;
    // A carriage return followed by the sequence that erases to the end of the line.
    EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;  // the line is taken away at the end
    args.insert(args.begin(), "-q");
    EXPECT_EQ(OnTerminal(args), "");
    // Not on a terminal, or few files: no progress line.
    EXPECT_EQ(Render({"-d", (root / "out").string(), files[0], files[1]}).err, "");
    // Six files again, but with standard error in a file, which shows that the terminal matters
    // and not just the number of files.
    Outcome many = Render({"-d", (root / "out").string(), files[0], files[1], files[2], files[3],
                           files[4], files[5]});
    EXPECT_EQ(many.err, "");
    EXPECT_EQ(OnTerminal({"-d", (root / "out").string(), files[0], files[1]}), "");
}

TEST_F(QuibRenderTest, BadUsageIsStatusTwo)
{
    Write("a.ans", kCells);
    // The formatter's array alignment fails on these rows.
    // clang-format off
    const std::vector<std::string> cases[] = {
        {},
        {"--scale", "5", "a.ans"},
        {"--bogus", "a.ans"},
        {"-o", "x.png", "a.ans", "a.ans"},
        {"-o", "x.png", "-d", "out", "a.ans"},
        {"--mode", "43", "a.ans"},
    };
    // clang-format on
    for (const auto& args : cases) {
        // The cases are no input, a scale above 4, an unknown option, one output name for two
        // inputs, -o together with -d, and a mode other than 25 or 50. Status 2 keeps such
        // mistakes apart from status 1, a picture that could not be drawn.
        Outcome run = Render(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("quib-render: "), std::string::npos);
    }
    Outcome help = Render({"--help"});
    EXPECT_EQ(help.status, 0);
}

}  // namespace
