// The message file reader: line ends, Ctrl-Z, long lines and buffer refills.
#include "menucomp/ReadTextFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TestFolder.h"

using namespace karsel;

namespace {

// Every line the reader delivers from `text`, read through a buffer of `bufferSize` bytes.
std::vector<std::string> readAll(const std::string& text, std::size_t bufferSize, std::size_t capacity = 80)
{
    karsel::testing::TestFolder folder;
    common::FilesRestart();
    folder.put("T.TXT", text);
    common::FileHandle file = common::OpenFile(common::String("C:\\T.TXT"), common::FileMode::read);
    EXPECT_NE(file, common::kNoFile);
    std::vector<std::uint8_t> buffer(bufferSize);
    menucomp::ReadTextFile reader;
    reader.beginText(file, buffer);
    std::vector<std::string> lines;
    common::String line(capacity);
    while (reader.readLine(line) && lines.size() < 20) lines.push_back(line.str());
    EXPECT_EQ(common::FileStatus(), common::fstatus::endOfFile);
    common::CloseFile(file);
    return lines;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(ReadTextFile, LineEndsAndTheEndOfTheText)
{
    struct Case {
        const char* what;
        std::string text;
        Lines expected;
    };
    const Case cases[] = {
        {"CR LF", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        {"lone CR", "one\rtwo\r", {"one", "two"}},
        {"LF only is one line", "one\ntwo\nthree\n", {"onetwothree"}},
        {"last line without CR", "one\r\nlast", {"one", "last"}},
        {"empty line", "\r\nsecond\r\n", {"", "second"}},
        {"Ctrl-Z ends the text", "one\r\ntwo\x1Athree\r\n", {"one", "two"}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        for (std::size_t bufferSize : {std::size_t{3}, std::size_t{256}})
            EXPECT_EQ(readAll(c.text, bufferSize), c.expected) << c.what << ", buffer " << bufferSize;
    }
}

TEST(ReadTextFile, LongLinesAreCutAtTheCapacity)
{
    const std::string line81(81, 'x');
    EXPECT_EQ(readAll(line81 + "\r\nnext\r\n", 256), (Lines{std::string(80, 'x'), "next"}));
}

TEST(ReadTextFile, CtrlZInAFullBufferEndsTheText)
{
    // The Ctrl-Z stands inside a buffer that the read filled: nothing after it is text.
    EXPECT_EQ(readAll("ab\x1A" "cd\r\nef\r\n", 4), (Lines{"ab"}));
}
