// The platform side of the error log and the generator.
#include "fontinst/outline/DosHost.h"

#include "platform/Console.h"

#include <cstdio>

namespace karsel::outline {
namespace {

// Connects the error log and the font generator to DOS files, the console and the clock. The log
// port holds a handle only between openLog and closeLog, and writes in between go to the end of
// the file. The generator host keeps at most one font and one output open, and opening another
// closes the one before. Output is staged: it takes its final name only through commitOutput,
// while closeOutput abandons it.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* monthName(int m)
{
    // A month outside 1 to 12 reads as "Jan", which keeps the index inside the table.
    return kMonths[(m >= 1 && m <= 12 ? m : 1) - 1];
}

long long daysFrom1980(const dos::Date& d)
{
    // Days from the civil date, counted from 1 March of year 0, minus the same for 1980-01-01.
    auto days = [](long long y, long long m, long long day) {
        // January and February count as the end of the year before, so a leap day is the last day
        // of its year and shifts no later month.
        y -= m <= 2;
        long long era = (y >= 0 ? y : y - 399) / 400;
        long long yoe = y - era * 400;
        // Day of the year from 1 March: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
        long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    return days(d.year, d.month, d.day) - days(1980, 1, 1);
}

} // namespace

std::string sessionDateText(const dos::Date& d, const dos::Time& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %s %2d %02d:%02d:%02d %d", kDays[d.weekday % 7], monthName(d.month),
                  d.day, t.hour, t.minute, t.second, d.year);
    return buf;
}

std::string headerDateText(const dos::Date& d)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d %s %02d", d.day, monthName(d.month), d.year % 100);
    return buf;
}

std::uint32_t headerCreationTime(const dos::Date& d, const dos::Time& t)
{
    long long seconds = daysFrom1980(d) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    // The fraction is dropped: one full day is 86400 / 0.262144 = 329589.8, stored as 329589.
    auto ticks = static_cast<unsigned long long>(static_cast<double>(seconds) / 0.262144);
    return static_cast<std::uint32_t>(ticks & 0xFFFFFFFFu);
}

bool DosLogPort::openLog(bool& existed)
{
    // Asked before the file is created, since afterwards it would exist either way.
    existed = dos::getAttributes(kLogName).ok();
    auto h = existed ? dos::open(kLogName, dos::access::readWrite) : dos::create(kLogName);
    if (!h.ok())
        return false;
    // New entries go after the old ones. If the seek fails, the handle is closed here because
    // handle_ has not taken it over yet.
    if (!dos::seek(h.value, 0, dos::SeekFrom::end).ok()) {
        (void)dos::close(h.value);
        return false;
    }
    handle_ = h.value;
    return true;
}

void DosLogPort::writeLog(std::string_view text)
{
    if (!handle_)
        return;
    // Log lines end in CR LF like every DOS text file.
    std::string dosText;
    for (char c : text) {
        if (c == '\n')
            dosText += '\r';
        dosText += c;
    }
    (void)dos::write(*handle_,
                     std::span<const Byte>(reinterpret_cast<const Byte*>(dosText.data()), dosText.size()));
}

void DosLogPort::closeLog()
{
    if (handle_)
        (void)dos::close(*handle_);
    handle_.reset();
}

void DosLogPort::writeStderr(std::string_view text)
{
    console::writeError(text);
}

void DosLogPort::showLog()
{
    (void)console::typeFile(kLogName);
}

std::string DosLogPort::sessionDate()
{
    return sessionDateText(dos::today(), dos::now());
}

DosGeneratorHost::~DosGeneratorHost()
{
    // By now any derived part is gone, so this class's own versions run. An output not yet
    // committed is abandoned.
    closeFont();
    closeOutput();
}

std::optional<Bytes> DosGeneratorHost::readFile(std::string_view path)
{
    auto data = fontinst::readWholeFile(path);
    if (data.error != dos::err::none)
        return std::nullopt;
    return std::move(data.bytes);
}

dos::Error DosGeneratorHost::tryOpenFont(std::string_view path)
{
    // The old font goes first, so after a failed open no font is open at all.
    closeFont();
    auto h = dos::open(path, dos::access::read);
    if (!h.ok())
        return h.error;
    font_ = h.value;
    fontName_ = path;
    fontFile_ = std::make_unique<DosFontFile>(h.value);
    return dos::err::none;
}

FontFile* DosGeneratorHost::openFont(std::string_view path)
{
    // The host owns the returned object; closeFont or the next open destroys it.
    return tryOpenFont(path) == dos::err::none ? fontFile_.get() : nullptr;
}

void DosGeneratorHost::closeFont()
{
    if (font_)
        (void)dos::close(*font_);
    font_.reset();
    fontFile_.reset();
}

bool DosGeneratorHost::exists(std::string_view path)
{
    return dos::getAttributes(path).ok();
}

FontFile* DosGeneratorHost::createOutput(std::string_view path)
{
    closeOutput();
    discarded_ = false;
    // A subset font that would be the font it is made from is refused as one that cannot be
    // created.
    if (font_ && dos::sameHostFile(path, fontName_))
        return nullptr;
    auto staged = dos::stageOutput(path);
    if (!staged.ok())
        return nullptr;
    staged_ = std::move(staged.value);
    output_ = staged_.handle();
    outputFile_ = std::make_unique<DosFontFile>(*output_);
    return outputFile_.get();
}

void DosGeneratorHost::discardOutput()
{
    // The flag is set after the close and stays until the next createOutput, so a commitOutput
    // that follows reports success without putting a file in place.
    closeOutput();
    discarded_ = true;
}

bool DosGeneratorHost::commitOutput()
{
    if (discarded_)
        return true;
    // A close that fails may not have written the last of the font: that is a failure too.
    const bool closed = !output_ || dos::close(*output_) == dos::err::none;
    output_.reset();
    outputFile_.reset();
    return closed && staged_.commit() == dos::err::none;
}

void DosGeneratorHost::closeOutput()
{
    if (output_)
        (void)dos::close(*output_);
    output_.reset();
    outputFile_.reset();
    staged_.abandon();
}

void DosGeneratorHost::console(std::string_view text)
{
    console::write(text);
}

std::string DosGeneratorHost::dateText()
{
    return headerDateText(dos::today());
}

std::uint32_t DosGeneratorHost::creationTime()
{
    return headerCreationTime(dos::today(), dos::now());
}

} // namespace karsel::outline
