// The text coder: case modes, the static prefix code, run markers and the plain form.
#include "wrpcodec/TextCoder.h"

#include "wrpcodec/PrefixCode.h"

#include <algorithm>

namespace karsel::wrp {

namespace {

// Appends bits to a payload; bytes past its capacity are dropped (the form is over its limit
// long before that). finish() stores the last partial byte and the bit count.
class PayloadBits {
  public:
    explicit PayloadBits(Payload& p) : p_(p) {}

    // n is at most 16; whole bytes are stored once 32 bits are pending.
    void put(unsigned n, std::uint32_t value)
    {
        acc_ = (acc_ << n) | (value & ((std::uint64_t{1} << n) - 1));
        pending_ += n;
        if (pending_ >= 32)
            store(4);
    }
    void symbol(PrefixSymbol s) { put(s.length, s.code); }
    void finish()
    {
        store(pending_ / 8);
        if (pending_ != 0 && bytes_ < kPayloadCapacity)
            p_.bytes[bytes_] = static_cast<Byte>(acc_ << (8 - pending_));
        p_.bitCount =
            static_cast<unsigned>(std::min<std::size_t>(bytes_, kPayloadCapacity - 1) * 8 + pending_);
    }
    void setMode(CaseMode m)
    {
        p_.bytes[0] = static_cast<Byte>((p_.bytes[0] & 0x1F) | (static_cast<unsigned>(m) << 5));
    }
    [[nodiscard]] bool overLimit() const { return bytes_ + pending_ / 8 > kPayloadLimit; }

  private:
    // Moves the first `count` whole bytes of the pending bits into the payload.
    void store(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            pending_ -= 8;
            if (bytes_ < kPayloadCapacity)
                p_.bytes[bytes_] = static_cast<Byte>(acc_ >> pending_);
            ++bytes_;
        }
        acc_ &= (std::uint64_t{1} << pending_) - 1;
    }

    Payload& p_;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;
    std::size_t bytes_ = 0;
};

unsigned runAt(std::span<const Byte> text, std::size_t i)
{
    unsigned run = 1;
    while (i + run < text.size() && text[i + run] == text[i] && run < kMaxRun)
        ++run;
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

// Follows the letter case of a text for the automatic modes: the mode that fits so far (Plain
// while no letter has come), until no automatic mode fits any more.
class CaseTracker {
  public:
    // Takes the next character; false when no automatic mode fits the text any more.
    [[nodiscard]] bool take(Byte c)
    {
        const bool upper = isUpper(c), lower = isLower(c);
        if ((upper || lower) && atWordStart_)
            ++wordStartCount_;
        if (!advance(upper, lower))
            return false;
        if (lower)
            ++lowerCount_;
        if (c == ' ')
            atWordStart_ = true;
        else if (upper || lower)
            atWordStart_ = false;
        return true;
    }
    // The mode to store; a text without letters is stored as WordUpper.
    [[nodiscard]] CaseMode mode() const { return mode_ == CaseMode::Plain ? CaseMode::WordUpper : mode_; }

  private:
    bool advance(bool upper, bool lower)
    {
        switch (mode_) {
        case CaseMode::Plain:
            if (upper)
                mode_ = CaseMode::WordUpper;
            else if (lower)
                mode_ = CaseMode::Lower;
            break;
        case CaseMode::Lower:
        case CaseMode::FirstUpper:
            if (upper)
                return false;
            break;
        case CaseMode::Upper:
            if (lower)
                return false;
            break;
        case CaseMode::WordUpper:
            if (upper && !atWordStart_) {
                if (lowerCount_ != 0)
                    return false;
                mode_ = CaseMode::Upper;
            } else if (lower && atWordStart_) {
                if (wordStartCount_ > 2)
                    return false;
                mode_ = CaseMode::FirstUpper;
            }
            break;
        case CaseMode::Explicit:
            break;
        }
        return true;
    }

    CaseMode mode_ = CaseMode::Plain; // undecided
    bool atWordStart_ = true;
    unsigned lowerCount_ = 0, wordStartCount_ = 0;
};

PassEnd automaticPass(std::span<const Byte> text, PayloadBits& bits)
{
    CaseTracker cases;
    bits.put(3, 0);
    for (std::size_t i = 0; i < text.size();) {
        const Byte c = text[i];
        if (!cases.take(c))
            return PassEnd::Ended;
        const PrefixSymbol s = kCharacterSymbols[c];
        bits.symbol(s);
        i += writeRunOrOne(bits, runAt(text, i), s.length);
        if (bits.overLimit())
            return PassEnd::OverLimit;
    }
    bits.finish();
    bits.setMode(cases.mode());
    return PassEnd::Done;
}

PassEnd explicitPass(std::span<const Byte> text, PayloadBits& bits)
{
    bits.put(3, static_cast<unsigned>(CaseMode::Explicit));
    for (std::size_t i = 0; i < text.size();) {
        const Byte c = text[i];
        const bool letter = isLetter(c);
        const PrefixSymbol s = kCharacterSymbols[c];
        const unsigned run = runAt(text, i);
        const unsigned cost = s.length + (letter ? 1u : 0u);
        if ((run - 1) * cost > 19) {
            bits.symbol(s);
            if (letter)
                bits.put(1, isUpper(c) ? 1 : 0);
            i += writeRunOrOne(bits, run, cost);
        } else {
            for (unsigned n = 0; n < run; ++n) {
                bits.symbol(s);
                if (letter)
                    bits.put(1, isUpper(c) ? 1 : 0);
            }
            i += run;
        }
        if (bits.overLimit())
            return PassEnd::OverLimit;
    }
    bits.finish();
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
            for (unsigned n = 0; n < run; ++n)
                bits.put(8, text[i]);
        }
        i += run;
        if (bits.overLimit())
            break;
    }
    bits.finish();
}

} // namespace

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

} // namespace karsel::wrp
