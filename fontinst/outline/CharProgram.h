// Character programs of outline fonts: the token decoder that turns a program into items
// (following subroutines, with plaid zones and their function items) and the encoder that writes
// items back in their most compact tokens, rebuilding plaid edge lists.
#pragma once

#include "base/Bytes.h"
#include "fontinst/outline/ErrorLog.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace karsel::outline {

enum ItemKind : int {
    kItemError = -1,
    kItemEnd = 0,
    kItemMove = 1,
    kItemLine = 2,
    kItemHLine = 3,
    kItemVLine = 4,
    kItemArc = 5,
    kItemRawPair = 6,
    kItemPointPair = 7,
    kItemXMin = 8,
    kItemXMax = 9,
    kItemYMin = 10,
    kItemYMax = 11,
    kItemReference = 12,
    kItemHierarchy = 13,
    kItemXZone = 14,
    kItemYZone = 15,
    kItemFunc16 = 16,
    kItemFunc17 = 17,
    kItemConstant = 18,
    kItemFunc19 = 19,
    kItemFunc20 = 20,
};

// A decimal number of a constant function item: mantissa × 10^-decimals.
struct Constant {
    long long mantissa = 0;
    int decimals = 0;
};
// The number as printf "%.*f" writes it (leading 0 below 1, minus first, trailing zeros kept).
[[nodiscard]] std::string constantText(const Constant& c);

// One decoded item. Points are absolute (a = x, b = y); extents and hierarchy values, character
// references and function-item values are in `a`; raw and point pairs in a and b. Arcs carry a
// 32-bit fixed-point depth. Zones carry their two edge coordinates (a = from, b = to).
struct Item {
    int kind = kItemError;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t depth = 0;
    std::uint16_t flags = 0; // zone flags (3 bits), function-item flag, kind-19 end flag
    std::uint16_t field = 0; // zone field, function-item field
    std::uint8_t mode = 0;   // zone function mode
    Constant constant;
    std::uint32_t pos = 0;  // word position of the token in the outline data
    std::uint16_t word = 0; // its first word
    int internalError = 0;  // 1065-1076 when the decoder reported one, else 0
};

// Decodes one character program at a time from the plain outline data. Internal errors are
// reported to `log` (when given) as "Internal Error" with their number.
class ProgramDecoder {
  public:
    ProgramDecoder(std::span<const Byte> outline, ErrorLog* log) : data_(outline), log_(log) {}

    // Starts a character at a word position of the outline data.
    void start(std::uint32_t wordPos);
    // The next item; kItemError ends the character (as does kItemEnd).
    [[nodiscard]] Item next();
    [[nodiscard]] std::uint32_t position() const { return pos_; }

  private:
    struct EdgeList {
        std::uint32_t pos = 0;
        int count = 0;
        bool wide = false;
    };
    bool word(std::uint32_t at, std::uint16_t& out) const;
    Item fail(Item it, int internal);
    Item token();
    Item zone(int axis);
    Item functionItem();
    bool edges(std::uint16_t w);
    // The n words after the current token's first word.
    bool following(int n, std::array<std::uint16_t, 3>& out) const;
    std::optional<Item> drawingToken(Item it, std::uint16_t w);
    std::optional<Item> valueToken(Item it, std::uint16_t w);
    std::optional<Item> zoneHeader(int xCount, int yCount, std::uint32_t words);
    bool edgeValue(const EdgeList& list, int index, std::int32_t& out) const;
    void readConstant(Item& it, int words);
    void deliver();

    std::span<const Byte> data_;
    ErrorLog* log_;
    std::uint32_t pos_ = 0;
    bool inSub_ = false;
    std::uint32_t subReturn_ = 0;
    int subLeft_ = 0;
    bool pendingMax_ = false;
    Item pending_;
    int edgesCode_ = 0; // 1069..1072 while an edges token waits for its zone header
    int xZones_ = 0, yZones_ = 0;
    int funcLeft_ = 0;
    bool funcUntilEnd_ = false;
    EdgeList xEdges_, yEdges_;
    std::int32_t x_ = 0, y_ = 0;
    int hierLeft_ = 0;          // values of a hierarchy token still to deliver
    std::uint32_t hierPos_ = 0; // position of the next of them
};

// Plaid hints collected for one block: zones with their function items.
struct FunctionItem {
    int kind = kItemFunc16;
    std::int32_t value = 0;
    std::uint16_t flag = 0; // kinds 16, 17, 20: bit 0; kind 19: the end flag
    std::uint16_t field = 0;
    Constant constant;
};
struct Zone {
    int axis = 0; // 0 X, 1 Y
    std::int32_t from = 0, to = 0;
    std::uint16_t flags = 0;
    std::uint16_t field = 0;
    std::uint8_t mode = 0;
    std::vector<FunctionItem> items;
};
struct PlaidBlock {
    std::vector<Zone> zones;
    [[nodiscard]] bool empty() const { return zones.empty(); }
};

// Encoder failure codes.
enum EncodeFailure : int {
    kEncodeOk = 0,
    kFailTooLarge = 5,
    kFailCoordinate = 6,
    kFailXEdges = 7,
    kFailYEdges = 8,
    kFailEdgeCount = 9,
    kFailZones = 10,
    kFailZoneRange = 11,
    kFailItem16 = 12,
    kFailItem17 = 13,
    kFailItem20 = 14,
    kFailConstant = 15,
    kFailItem19 = 16,
    kFailItemKind = 17,
};

// Writes tokens at the end of `out` (the outline buffer) up to `capacity` bytes. Every
// operation returns kEncodeOk or a failure code and writes nothing on failure.
class ProgramEncoder {
  public:
    ProgramEncoder(Bytes& out, std::size_t capacity) : out_(out), capacity_(capacity) {}

    // A new character: the current point is (0,0) and no hierarchy run is open.
    void startCharacter();
    [[nodiscard]] int moveTo(std::int32_t x, std::int32_t y);
    [[nodiscard]] int lineTo(std::int32_t x, std::int32_t y);
    [[nodiscard]] int arcTo(std::int32_t x, std::int32_t y, std::int32_t depth);
    [[nodiscard]] int end();
    [[nodiscard]] int pointPair(std::int32_t a, std::int32_t b);
    [[nodiscard]] int rawPair(std::int32_t a, std::int32_t b);
    // x extents (axis 0) or y extents (axis 1).
    [[nodiscard]] int extents(int axis, std::int32_t min, std::int32_t max);
    [[nodiscard]] int reference(std::uint16_t index);
    [[nodiscard]] int hierarchy(std::uint16_t value);
    [[nodiscard]] int plaid(const PlaidBlock& block);
    // The axis of the zone that failed with kFailZoneRange.
    [[nodiscard]] int failedAxis() const { return failedAxis_; }
    [[nodiscard]] std::int32_t x() const { return x_; }
    [[nodiscard]] std::int32_t y() const { return y_; }

  private:
    int put(const std::vector<std::uint16_t>& words);
    int line(std::int32_t x, std::int32_t y, std::vector<std::uint16_t>& words) const;

    Bytes& out_;
    std::size_t capacity_;
    std::int32_t x_ = 0, y_ = 0;
    std::size_t runAt_ = 0; // byte offset of the open hierarchy token
    int runCount_ = 0;      // 0 when no run is open
    int failedAxis_ = 0;
};

// Encodes one function item (appending its words); returns a failure code.
[[nodiscard]] int encodeFunctionItem(const FunctionItem& item, std::vector<std::uint16_t>& words);

} // namespace karsel::outline
