// The machine around the programs: clock, BIOS equipment word and the single-floppy byte.
#include "platform/Bios.h"
#include "platform/Dos.h"

#include <cstdlib>
#include <ctime>
#include <string_view>
#include <sys/time.h>

namespace karsel {
namespace {

// One clock reading supplies both the calendar fields and the hundredths, so they belong to the
// same instant; pass null when the fraction is not needed.
struct tm localNow(int* hundredths)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm tm;
    time_t t = tv.tv_sec;
    localtime_r(&t, &tm);
    // Truncates microseconds to 0-99: 345678 gives 34.
    if (hundredths) *hundredths = static_cast<int>(tv.tv_usec / 10000);
    return tm;
}

} // namespace

dos::Date dos::today()
{
    struct tm tm = localNow(nullptr);
    // struct tm counts years from 1900 and months from 0; weekday 0 is Sunday.
    return Date{static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint8_t>(tm.tm_mon + 1),
                static_cast<std::uint8_t>(tm.tm_mday), static_cast<std::uint8_t>(tm.tm_wday)};
}

dos::Time dos::now()
{
    int hundredths = 0;
    struct tm tm = localNow(&hundredths);
    return Time{static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min),
                static_cast<std::uint8_t>(tm.tm_sec), static_cast<std::uint8_t>(hundredths)};
}

int bios::floppyCount()
{
    const char* text = std::getenv("KARSEL_FLOPPIES");
    if (!text || !*text) return 2;
    std::string_view t(text);
    // Exactly one digit from 0 to 4 is accepted, so "5" or "02" falls back to 2.
    if (t.size() != 1 || t[0] < '0' || t[0] > '4') return 2;
    return t[0] - '0';
}

std::uint16_t bios::equipmentWord()
{
    int n = floppyCount();
    // Bits 4-5: an 80-column colour display; bits 6-7 and bit 0: the diskette drives.
    std::uint16_t word = 0x0020;
    // Bits 6-7 hold the count minus one, so 2 drives give 0x0061; with none, bit 0 stays clear.
    if (n > 0) word |= static_cast<std::uint16_t>(0x0001 | ((n - 1) << 6));
    return word;
}

std::uint8_t bios::singleFloppyDrive()
{
    const char* text = std::getenv("KARSEL_FLOPPY_DRIVE");
    // The whole value must be one letter, so "B:" gives 0.
    return (text && (text[0] == 'B' || text[0] == 'b') && text[1] == 0) ? 1 : 0;
}

} // namespace karsel
