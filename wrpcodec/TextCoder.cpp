// The text coder: case modes, the static prefix code, run markers and the plain form. The
// letter case is followed by a small state table, and the bits are packed 32 at a time.
#include "wrpcodec/TextCoder.h"

#include "wrpcodec/PrefixCode.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace karsel::wrp {

namespace {

// Appends bits to a payload. The bits that do not make a whole byte yet wait in a register,
// which is stored whole (8 bytes, highest first) where the whole bytes end after every append;
// the bytes of a store past the last bit are zero, and the next store writes over them.
// finish() sets the bit count.
class PayloadBits {
  public:
    explicit PayloadBits(Payload& p) : p_(p) {}

    // n is at most 32 and value holds exactly n bits; at most 7 bits wait between calls.
    [[gnu::always_inline]] void put(unsigned n, std::uint32_t value)
    {
        acc_ = (acc_ << n) | value;
        pending_ += n;
        // A form stops as soon as it passes the limit (245 bytes), and a character with its
        // run takes at most 36 bits, so every store stays inside the payload's 256 bytes.
        assert(bytes_ + 8 <= kPayloadCapacity);
        storeBE64(p_.bytes.data() + bytes_, acc_ << (64 - pending_));
        bytes_ += pending_ / 8;
        pending_ %= 8;
    }
    void symbol(PrefixSymbol s) { put(s.length, s.code); }
    void finish() { p_.bitCount = static_cast<unsigned>(bytes_ * 8 + pending_); }
    void setMode(CaseMode m)
    {
        p_.bytes[0] = static_cast<Byte>((p_.bytes[0] & 0x1F) | (static_cast<unsigned>(m) << 5));
    }
    [[nodiscard]] bool overLimit() const { return bytes_ > kPayloadLimit; }

  private:
    Payload& p_;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;
    std::size_t bytes_ = 0;
};

// A text of at most this many characters cannot run past the limit in a coded form: a
// character costs at most 17 bits (a run, 36 bits for at least 3 characters), so such texts
// are coded without the limit test after every step.
inline constexpr std::size_t kShortText = (8 * kPayloadLimit - 3) / 17;

// The explicit case mode's code of each byte: a letter's code is followed by its case bit.
inline constexpr std::array<PrefixSymbol, 256> kExplicitSymbols = [] {
    std::array<PrefixSymbol, 256> t = kCharacterSymbols;
    for (unsigned c = 0; c < 256; ++c) {
        if (isLetter(static_cast<std::uint8_t>(c)))
            t[c] = {static_cast<std::uint16_t>((t[c].code << 1) |
                                               (isUpper(static_cast<std::uint8_t>(c)) ? 1 : 0)),
                    static_cast<std::uint8_t>(t[c].length + 1)};
    }
    return t;
}();

// The run marker and its 8-bit count, in one write.
[[nodiscard]] constexpr std::uint32_t runBits(unsigned run)
{
    return (std::uint32_t{kRunMarker.code} << kRunCountBits) | run;
}
inline constexpr unsigned kRunBitsLength = kRunMarker.length + kRunCountBits;

// How many times text[i] stands in a row from i, at most kMaxRun.
unsigned runAt(const Byte* text, std::size_t size, std::size_t i)
{
    unsigned run = 1;
    while (i + run < size && text[i + run] == text[i] && run < kMaxRun)
        ++run;
    return run;
}

// Writes the character at i, with the run marker and count when the run pays for them;
// returns how many characters it consumed (the run, or just the one character). Two characters
// follow i. A run marker never pays for fewer than 3 equal characters, since no character
// costs more than 17 bits and the marker with its count costs 19; one test looks at both
// neighbours, as letters often come in pairs.
[[gnu::always_inline]] inline std::size_t writeCharacter(PayloadBits& bits, PrefixSymbol s, const Byte* text,
                                                         std::size_t size, std::size_t i)
{
    bits.symbol(s);
    if (((text[i + 1] ^ text[i]) | (text[i + 2] ^ text[i])) != 0)
        return 1;
    const unsigned run = runAt(text, size, i);
    if ((run - 1) * s.length <= 19)
        return 1;
    bits.put(kRunBitsLength, runBits(run));
    return run;
}

enum class PassEnd { Done, Ended, OverLimit };

// Codes a text's characters: each one that two more follow may start a run; the last two
// cannot, so they are written without the run test (and a text's end costs one loop end, not
// a failed run test as well). symbolOf(c, s) sets the symbol of c, or returns false when the
// pass cannot code c.
template <bool Limited, class SymbolOf>
[[gnu::always_inline]] inline PassEnd codeCharacters(std::span<const Byte> text, PayloadBits& bits,
                                                     SymbolOf symbolOf)
{
    const Byte* t = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    PrefixSymbol s{};
    while (i + 2 < size) {
        if (!symbolOf(t[i], s))
            return PassEnd::Ended;
        i += writeCharacter(bits, s, t, size, i);
        if (Limited && bits.overLimit())
            return PassEnd::OverLimit;
    }
    for (; i < size; ++i) {
        if (!symbolOf(t[i], s))
            return PassEnd::Ended;
        bits.symbol(s);
        if (Limited && bits.overLimit())
            return PassEnd::OverLimit;
    }
    return PassEnd::Done;
}

// The letter case of a text for the automatic modes, as a state table. A state holds the mode
// that fits so far (Plain while no letter has come), whether the text is at a word start,
// whether a lower-case letter has come, and how many words began with a letter (0 to 3, where
// 3 stands for any more). Characters fall into four case classes.
enum CaseClass : unsigned { kOtherCharacter, kUpperLetter, kLowerLetter, kSpace };
inline constexpr unsigned kCaseStates = 80;
inline constexpr std::uint8_t kCaseFailed = kCaseStates; // no automatic mode fits any more
inline constexpr std::uint8_t kCaseStart = 8;            // undecided, at a word start

constexpr unsigned caseState(CaseMode mode, bool atWordStart, bool lowerSeen, unsigned wordStarts)
{
    return (static_cast<unsigned>(mode) << 4) | (atWordStart ? 8u : 0u) | (lowerSeen ? 4u : 0u) | wordStarts;
}

// One character's step: the next state, or kCaseFailed.
constexpr std::uint8_t caseStep(unsigned state, CaseClass cls)
{
    auto mode = static_cast<CaseMode>(state >> 4);
    const bool atWordStart = (state & 8) != 0;
    bool lowerSeen = (state & 4) != 0;
    unsigned wordStarts = state & 3;
    const bool upper = cls == kUpperLetter, lower = cls == kLowerLetter;
    if ((upper || lower) && atWordStart && wordStarts < 3)
        ++wordStarts;
    switch (mode) {
    case CaseMode::Plain:
        if (upper)
            mode = CaseMode::WordUpper;
        else if (lower)
            mode = CaseMode::Lower;
        break;
    case CaseMode::Lower:
    case CaseMode::FirstUpper:
        if (upper)
            return kCaseFailed;
        break;
    case CaseMode::Upper:
        if (lower)
            return kCaseFailed;
        break;
    case CaseMode::WordUpper:
        if (upper && !atWordStart) {
            if (lowerSeen)
                return kCaseFailed;
            mode = CaseMode::Upper;
        } else if (lower && atWordStart) {
            if (wordStarts > 2)
                return kCaseFailed;
            mode = CaseMode::FirstUpper;
        }
        break;
    case CaseMode::Explicit:
        break;
    }
    lowerSeen = lowerSeen || lower;
    const bool nextAtWordStart = cls == kSpace || (atWordStart && !upper && !lower);
    return static_cast<std::uint8_t>(caseState(mode, nextAtWordStart, lowerSeen, wordStarts));
}

inline constexpr std::array<std::uint8_t, 256> kCaseClasses = [] {
    std::array<std::uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = static_cast<std::uint8_t>(isUpper(static_cast<std::uint8_t>(c))   ? kUpperLetter
                                         : isLower(static_cast<std::uint8_t>(c)) ? kLowerLetter
                                         : c == ' '                              ? kSpace
                                                                                 : kOtherCharacter);
    return t;
}();

// kCaseSteps[state * 4 + class]: the next state.
inline constexpr std::array<std::uint8_t, kCaseStates* 4> kCaseSteps = [] {
    std::array<std::uint8_t, kCaseStates * 4> t{};
    for (unsigned s = 0; s < kCaseStates; ++s)
        for (unsigned cls = 0; cls < 4; ++cls)
            t[s * 4 + cls] = caseStep(s, static_cast<CaseClass>(cls));
    return t;
}();

// The mode a finished automatic pass stores; a text without letters is stored as WordUpper.
constexpr CaseMode storedMode(unsigned state)
{
    const auto mode = static_cast<CaseMode>(state >> 4);
    return mode == CaseMode::Plain ? CaseMode::WordUpper : mode;
}

template <bool Limited> PassEnd automaticPass(std::span<const Byte> text, PayloadBits& bits)
{
    unsigned state = kCaseStart;
    bits.put(3, 0);
    const PassEnd end = codeCharacters<Limited>(text, bits, [&state](Byte c, PrefixSymbol& s) {
        state = kCaseSteps[state * 4 + kCaseClasses[c]];
        s = kCharacterSymbols[c];
        return state != kCaseFailed;
    });
    if (end != PassEnd::Done)
        return end;
    bits.finish();
    bits.setMode(storedMode(state));
    return PassEnd::Done;
}

// A run that does not pay for its marker is written character by character: each step from
// inside it sees a shorter run, which pays even less.
template <bool Limited> PassEnd explicitPass(std::span<const Byte> text, PayloadBits& bits)
{
    bits.put(3, static_cast<unsigned>(CaseMode::Explicit));
    const PassEnd end = codeCharacters<Limited>(text, bits, [](Byte c, PrefixSymbol& s) {
        s = kExplicitSymbols[c];
        return true;
    });
    if (end == PassEnd::Done)
        bits.finish();
    return end;
}

// The plain form is whole bytes: 0x1F, then the characters, runs of 4 or more as the
// character, a zero and the count. It stops after the run that takes it past the limit.
void plainForm(std::span<const Byte> text, Payload& p)
{
    std::size_t count = 0;
    const auto put = [&](Byte b) {
        if (count < kPayloadCapacity)
            p.bytes[count] = b;
        ++count;
    };
    put(0x1F);
    for (std::size_t i = 0; i < text.size() && count <= kPayloadLimit;) {
        const unsigned run = runAt(text.data(), text.size(), i);
        if (run >= 4) {
            put(text[i]);
            put(0);
            put(static_cast<Byte>(run));
        } else {
            for (unsigned n = 0; n < run; ++n)
                put(text[i]);
        }
        i += run;
    }
    p.bitCount = static_cast<unsigned>(std::min<std::size_t>(count, kPayloadCapacity - 1) * 8);
}

// The automatic pass, and the explicit one when no automatic mode fits.
PassEnd codedForm(std::span<const Byte> text, Payload& payload)
{
    const bool limited = text.size() > kShortText;
    PassEnd end = PassEnd::Done;
    {
        PayloadBits bits(payload);
        end = limited ? automaticPass<true>(text, bits) : automaticPass<false>(text, bits);
    }
    if (end == PassEnd::Ended) {
        PayloadBits bits(payload);
        end = limited ? explicitPass<true>(text, bits) : explicitPass<false>(text, bits);
    }
    return end;
}

} // namespace

CaseMode codeText(std::span<const Byte> text, Payload& payload)
{
    // The coded form is kept when it fits and is no longer than the text and one byte more.
    if (codedForm(text, payload) == PassEnd::Done && payloadByteCount(payload.bitCount) <= text.size() + 1)
        return static_cast<CaseMode>(payload.bytes[0] >> 5);
    plainForm(text, payload);
    return CaseMode::Plain;
}

} // namespace karsel::wrp
