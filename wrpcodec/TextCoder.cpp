// The text coder: case modes, the static prefix code, run markers and the plain form.
#include "wrpcodec/TextCoder.h"

#include "wrpcodec/PrefixCode.h"

namespace karsel::wrp {

namespace {

// Appends bits to a payload; writes past its capacity are dropped (the form is over its limit
// long before that).
class PayloadBits {
public:
    explicit PayloadBits(Payload& p) : p_(p) { p_.bitCount = 0; }

    void put(unsigned n, std::uint32_t value)
    {
        for (unsigned i = n; i-- > 0;) {
            const unsigned at = p_.bitCount;
            if (at / 8 >= kPayloadCapacity) return;
            const Byte bit = static_cast<Byte>((value >> i) & 1u);
            if (at % 8 == 0) p_.bytes[at / 8] = 0;
            p_.bytes[at / 8] = static_cast<Byte>(p_.bytes[at / 8] | (bit << (7 - at % 8)));
            ++p_.bitCount;
        }
    }
    void symbol(PrefixSymbol s) { put(s.length, s.code); }
    void setMode(CaseMode m)
    {
        p_.bytes[0] = static_cast<Byte>((p_.bytes[0] & 0x1F) | (static_cast<unsigned>(m) << 5));
    }
    [[nodiscard]] bool overLimit() const { return p_.bitCount / 8 > kPayloadLimit; }

private:
    Payload& p_;
};

unsigned runAt(std::span<const Byte> text, std::size_t i)
{
    unsigned run = 1;
    while (i + run < text.size() && text[i + run] == text[i] && run < kMaxRun) ++run;
    return run;
}

// Writes the run marker and count when a run pays for them; returns how many characters the
// step consumed (the run, or just the one character).
unsigned writeRunOrOne(PayloadBits& bits, unsigned run, unsigned cost)
{
    if ((run - 1) * cost > 19) {
        bits.symbol(kRunMarker);
        bits.put(kRunCountBits, run);
        return run;
    }
    return 1;
}

enum class PassEnd { Done, Ended, OverLimit };

PassEnd automaticPass(std::span<const Byte> text, PayloadBits& bits)
{
    CaseMode mode = CaseMode::Plain;  // undecided
    bool atWordStart = true;
    unsigned lowerCount = 0, wordStartCount = 0;
    bits.put(3, 0);
    for (std::size_t i = 0; i < text.size();) {
        const Byte c = text[i];
        const bool upper = isUpper(c), lower = isLower(c);
        if ((upper || lower) && atWordStart) ++wordStartCount;
        switch (mode) {
        case CaseMode::Plain:
            if (upper) mode = CaseMode::WordUpper;
            else if (lower) mode = CaseMode::Lower;
            break;
        case CaseMode::Lower:
        case CaseMode::FirstUpper:
            if (upper) return PassEnd::Ended;
            break;
        case CaseMode::Upper:
            if (lower) return PassEnd::Ended;
            break;
        case CaseMode::WordUpper:
            if (upper && !atWordStart) {
                if (lowerCount != 0) return PassEnd::Ended;
                mode = CaseMode::Upper;
            } else if (lower && atWordStart) {
                if (wordStartCount > 2) return PassEnd::Ended;
                mode = CaseMode::FirstUpper;
            }
            break;
        case CaseMode::Explicit: break;
        }
        if (lower) ++lowerCount;
        if (c == ' ') atWordStart = true;
        else if (upper || lower) atWordStart = false;

        const PrefixSymbol s = characterSymbol(c);
        bits.symbol(s);
        i += writeRunOrOne(bits, runAt(text, i), s.length);
        if (bits.overLimit()) return PassEnd::OverLimit;
    }
    bits.setMode(mode == CaseMode::Plain ? CaseMode::WordUpper : mode);
    return PassEnd::Done;
}

PassEnd explicitPass(std::span<const Byte> text, PayloadBits& bits)
{
    bits.put(3, static_cast<unsigned>(CaseMode::Explicit));
    for (std::size_t i = 0; i < text.size();) {
        const Byte c = text[i];
        const bool letter = isLetter(c);
        const PrefixSymbol s = characterSymbol(c);
        const unsigned run = runAt(text, i);
        const unsigned cost = s.length + (letter ? 1u : 0u);
        if ((run - 1) * cost > 19) {
            bits.symbol(s);
            if (letter) bits.put(1, isUpper(c) ? 1 : 0);
            i += writeRunOrOne(bits, run, cost);
        } else {
            for (unsigned n = 0; n < run; ++n) {
                bits.symbol(s);
                if (letter) bits.put(1, isUpper(c) ? 1 : 0);
            }
            i += run;
        }
        if (bits.overLimit()) return PassEnd::OverLimit;
    }
    return PassEnd::Done;
}

void plainForm(std::span<const Byte> text, PayloadBits& bits)
{
    bits.put(8, 0x1F);
    for (std::size_t i = 0; i < text.size();) {
        const unsigned run = runAt(text, i);
        if (run >= 4) {
            bits.put(8, text[i]);
            bits.put(8, 0);
            bits.put(8, run);
        } else {
            for (unsigned n = 0; n < run; ++n) bits.put(8, text[i]);
        }
        i += run;
        if (bits.overLimit()) return;
    }
}

}  // namespace

CaseMode codeText(std::span<const Byte> text, Payload& payload)
{
    PassEnd end = PassEnd::Done;
    {
        PayloadBits bits(payload);
        end = automaticPass(text, bits);
    }
    if (end == PassEnd::Ended) {
        PayloadBits bits(payload);
        end = explicitPass(text, bits);
    }
    // The coded form is kept when it fits and is no longer than the text and one byte more.
    if (end == PassEnd::Done && payloadByteCount(payload.bitCount) <= text.size() + 1)
        return static_cast<CaseMode>(payload.bytes[0] >> 5);
    PayloadBits bits(payload);
    plainForm(text, bits);
    return CaseMode::Plain;
}

}  // namespace karsel::wrp
