// Test probe for the console layer: reads lines (or characters) from the console as the
// menu programs do and shows what arrived, so a test can drive it through a pipe.
//   terminal_probe line CAPACITY [COUNT]   reads COUNT lines, writes each as [text]
//   terminal_probe chars COUNT             reads COUNT characters, writes their codes
//   terminal_probe write                   writes 'a', 30, 127, 255, 'b' and a message
//   terminal_probe halt                    reads one character, then stops as a fatal halt
#include <string>
#include <string_view>

#include "common/Halt.h"
#include "common/Host.h"
#include "common/NumConv.h"
#include "common/Terminal.h"

using namespace karsel::common;

int main(int argc, char** argv)
{
    host::setProgramArguments(argc, argv);
    InitTerminal();
    const std::string_view mode = argc > 1 ? argv[1] : "";
    auto number = [&](int i, std::uint16_t fallback) {
        if (argc <= i) return fallback;
        String s(argv[i]);
        return TextToCard(s).value;
    };
    if (mode == "line") {
        const std::uint16_t count = number(3, 1);
        for (std::uint16_t i = 0; i < count; ++i) {
            String line(number(2, 255));
            ReadLine(line);
            WriteString("[");
            WriteString(line);
            WriteString("]");
            WriteLineEnd();
        }
    } else if (mode == "chars") {
        const std::uint16_t count = number(2, 1);
        bool again = false;
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint8_t c = 0;
            ReadChar(c);
            WriteNumber(c);
            again = c == 'p' && !again;
            if (again) PushBack();  // "p" is read once more
            WriteChar(' ');
        }
        WriteLineEnd();
    } else if (mode == "halt") {
        std::uint8_t c = 0;
        ReadChar(c);
        Halt(kProgramHalted);
    } else if (mode == "write") {
        for (std::uint8_t c : {std::uint8_t{'a'}, kEndOfLine, std::uint8_t{127}, std::uint8_t{255}, std::uint8_t{'b'}})
            WriteChar(c);
        WriteLineEnd();
        WriteMessage("Cannot open:                                                   ", String("x.MU"));
    }
    return 0;
}
