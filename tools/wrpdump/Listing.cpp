// The records of a compressed worksheet, collected, as a record file and as a listing.
#include "tools/wrpdump/Listing.h"

#include <array>
#include <bit>
#include <cstdio>

namespace karsel::wrpdump {

namespace {
// Connects the library's worksheet reader to two outputs: records kept in memory, or record-file
// bytes passed on as they come. The reader hands records to a callback with an untyped context
// pointer; keep casts it to a record vector and pass casts it to a ByteSink, so a callback must be
// paired with the context it was written for. toRecordFile and listing work on kept records, the
// first giving binary heads and data, the second text.
bool keep(void* context, const wrp::ReadRecord& r)
{
    auto& records = *static_cast<std::vector<DecodedRecord>*>(context);
    // The bytes are copied, so a kept record does not depend on the reader's buffer.
    records.push_back({r.type, Bytes(r.data.begin(), r.data.end()), r.code, r.inlineFormula, r.bitOffset});
    return true;
}
} // namespace

ReadResult readAll(const wrp::ByteSource& file, std::span<const Byte> password)
{
    ReadResult result;
    // The sink points into result, so records gathered before damage are still there beside the
    // outcome.
    result.outcome =
        wrp::readWorksheet(file, password, result.file.info, wrp::RecordSink{&result.file.records, &keep});
    return result;
}

ReadResult readAll(std::span<const Byte> file, std::span<const Byte> password)
{
    return readAll(wrp::memorySource(file), password);
}

namespace {
// The record's head: type and data length.
std::array<Byte, 4> recordHead(std::uint16_t type, std::size_t size)
{
    // Type 13 with 7 bytes of data becomes 0D 00 07 00. The length field has 16 bits, so the data
    // must not exceed 65535 bytes.
    std::array<Byte, 4> head;
    storeLE16(head.data(), type);
    storeLE16(head.data() + 2, static_cast<std::uint16_t>(size));
    return head;
}
void appendRecord(Bytes& out, std::uint16_t type, std::span<const Byte> data)
{
    const auto head = recordHead(type, data.size());
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), data.begin(), data.end());
}
bool pass(void* context, const wrp::ReadRecord& r)
{
    const auto& out = *static_cast<const ByteSink*>(context);
    const auto head = recordHead(r.type, r.data.size());
    // Head and data go out as two writes, so a sink must append and not take one call for one
    // record.
    out.write(out.context, head);
    out.write(out.context, r.data);
    return true;
}
} // namespace

wrp::ReadOutcome readToRecordFile(const wrp::ByteSource& file, std::span<const Byte> password,
                                  wrp::WorksheetInfo& info, const ByteSink& out)
{
    // The context is a plain void pointer, hence the const_cast; pass turns it back into a const
    // ByteSink.
    return wrp::readWorksheet(file, password, info, wrp::RecordSink{const_cast<ByteSink*>(&out), &pass});
}

Bytes toRecordFile(const std::vector<DecodedRecord>& records)
{
    Bytes out;
    for (const DecodedRecord& r : records)
        appendRecord(out, r.type, r.data);
    return out;
}

namespace {

// Letters have no zero digit, so the loop test takes one off after each division. Column 27 gives
// B, then 27 / 26 = 1 passes the test and becomes 0, which puts A in front: AB. Rows count from 0
// and show from 1.
std::string cellAddress(std::uint16_t column, std::uint16_t row)
{
    std::string name;
    unsigned c = column;
    do {
        name.insert(name.begin(), static_cast<char>('A' + c % 26));
        c = c / 26;
    } while (c-- > 0);
    return name + std::to_string(row + 1u);
}

// Ends at the first zero byte, so a terminator or padding does not show. Escaping the backslash
// too keeps a literal \x41 in the text apart from an escaped byte.
std::string quoted(std::span<const Byte> text)
{
    std::string s = "\"";
    for (Byte c : text) {
        if (c == 0)
            break;
        if (c == '"' || c == '\\')
            s += '\\';
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + "\"";
}

std::string hex(std::span<const Byte> bytes)
{
    std::string s;
    for (Byte b : bytes) {
        char h[4];
        std::snprintf(h, sizeof h, "%02X", b);
        if (!s.empty())
            s += ' ';
        s += h;
    }
    return s;
}

// Needs at least 8 bytes, lowest first. Seventeen significant digits are enough to read the same
// double back.
std::string number(std::span<const Byte> v)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | v[static_cast<std::size_t>(i)];
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", std::bit_cast<double>(bits));
    return text;
}

// Types 12 to 16 count as cells only with their five leading bytes; a shorter one falls to the raw
// record line, so the format, column and row reads stay inside the data.
std::string recordLine(const DecodedRecord& r)
{
    const Bytes& d = r.data;
    const bool cell = r.type >= 12 && r.type <= 16 && d.size() >= 5;
    if (!cell) {
        // A 16-byte name, four corner words and a flag byte make 25; corners are stored column
        // before row.
        if (r.type == 71 && d.size() >= 25)
            return "range    " + quoted(std::span<const Byte>(d).first(16)) + " " +
                   cellAddress(loadLE16(&d[16]), loadLE16(&d[18])) + ".." +
                   cellAddress(loadLE16(&d[20]), loadLE16(&d[22])) + " flag " + std::to_string(d[24]);
        if (r.type >= 37 && r.type <= 39)
            return "text     type " + std::to_string(r.type) + " " + quoted(d);
        return "record   type " + std::to_string(r.type) + ", " + std::to_string(d.size()) + " bytes" +
               (d.empty() ? "" : ": " + hex(d));
    }
    char format[16];
    std::snprintf(format, sizeof format, " [format %02X]", d[0]);
    std::string line = cellAddress(loadLE16(&d[1]), loadLE16(&d[3]));
    // The longest address, CRXP65536, has exactly nine characters, so this pads and does not cut.
    line.resize(9, ' ');
    switch (r.type) {
    case 12:
        line += "blank";
        break;
    case 13:
        line += "integer  " + std::to_string(static_cast<std::int16_t>(d.size() >= 7 ? loadLE16(&d[5]) : 0));
        break;
    case 14:
        line += "number   " + (d.size() >= 13 ? number(std::span<const Byte>(d).subspan(5, 8)) : "");
        break;
    case 15:
        line += "label    " + (d.size() > 5 ? quoted(std::span<const Byte>(d).subspan(5)) : "");
        break;
    // Only type 16 comes here: the value lies at 5 to 12, and the formula bytes start at 15.
    default:
        if (d.size() >= 15)
            line += "formula  " + hex(std::span<const Byte>(d).subspan(15)) + " = " +
                    number(std::span<const Byte>(d).subspan(5, 8));
        break;
    }
    return line + format;
}

} // namespace

std::string listing(const DecodedFile& f)
{
    const wrp::WorksheetInfo& i = f.info;
    // noFormulaValues is tested first, so it decides when both flags are set.
    std::string s = "options: drop-empty " + std::string(i.dropEmpty ? "Y" : "N") + ", formula values " +
                    (i.noFormulaValues      ? "none"
                     : i.shortFormulaValues ? "short"
                                            : "full") +
                    ", password " + (i.enciphered ? "Y" : "N") + "\n";
    s += "formulas in the dictionary: " + std::to_string(i.formulaCount) + "\n";
    for (const DecodedRecord& r : f.records)
        s += recordLine(r) + "\n";
    s += std::to_string(f.records.size()) + " records\n";
    return s;
}

} // namespace karsel::wrpdump
