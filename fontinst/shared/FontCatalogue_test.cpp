// Catalogue records and both insertion rules, over catalogues built in memory.
#include "fontinst/shared/FontCatalogue.h"

#include <gtest/gtest.h>

#include <numeric>

namespace karsel::fontinst {
namespace {

CatalogueRecord rec(std::string_view name, std::uint16_t kind, std::int16_t number, std::string_view file = "F")
{
    CatalogueRecord r;
    r.setName(name, 17);
    r.kind = kind;
    r.number = number;
    std::copy(file.begin(), file.end(), r.fileName.begin());
    return r;
}

// The record names in file order, and the stored count, of a successful insertion.
std::string order(const CatalogueEdit& e)
{
    EXPECT_EQ(e.status, CatalogueStatus::ok);
    const CatalogueView v = readCatalogue(e.file);
    std::string s;
    for (const auto& r : v.records) s += (s.empty() ? "" : ",") + r.name;
    return s + " #" + std::to_string(v.count);
}

const CatalogueRecord A = rec("A", kScalableKind, 700, "AAR0");
const CatalogueRecord B = rec("B", kScalableKind, 710, "BBR0");
const CatalogueRecord H = rec("H", 3, 5, "HOST");
const CatalogueRecord O = rec("O", kOutlineKind, 720, "OUTL");

TEST(FontCatalogue, RecordLayout)
{
    CatalogueRecord r = rec("Delta Roman", kScalableKind, -2, "DER0");
    r.flags = kFlagBold | kFlagSansSerif;
    const auto raw = r.encode();
    EXPECT_EQ(raw[0], 11);
    EXPECT_EQ(std::string(raw.begin() + 1, raw.begin() + 12), "Delta Roman");
    EXPECT_EQ(raw[12], 0);
    EXPECT_EQ(loadLE16(raw.data() + 18), 0x1001);
    EXPECT_EQ(loadLE16(raw.data() + 20), 6);
    EXPECT_EQ(loadLE16(raw.data() + 22), 0xFFFE);
    EXPECT_EQ(std::string(raw.begin() + 24, raw.begin() + 28), "DER0");
    EXPECT_EQ(raw[28], 0);
    const CatalogueRecord back = CatalogueRecord::decode(raw);
    EXPECT_TRUE(identicalRecords(back, r));
    EXPECT_EQ(back.number, -2);
}

TEST(FontCatalogue, ScalableRulePlacesAfterItsNumberOrBeforeTheHost)
{
    const CatalogueRecord recs[] = {A, B, H};
    const Bytes cat = makeCatalogue(recs);
    struct Case {
        CatalogueRecord r;
        const char* want;
    } cases[] = {
        {rec("R", kScalableKind, 710), "A,B,R,H #4"},  // same number as B: after B
        {rec("R", kScalableKind, 700), "A,R,B,H #4"},  // same number as A: after A, before B
        {rec("R", kScalableKind, 720), "A,B,R,H #4"},  // a new number: before the host record
        {B, "A,B,H #3"},                               // identical: nothing changes
    };
    for (const Case& c : cases) EXPECT_EQ(order(insertScalableRecord(cat, c.r)), c.want) << c.r.number;
    const CatalogueEdit same = insertScalableRecord(cat, B);
    EXPECT_FALSE(same.added);
    EXPECT_EQ(same.file, cat);
}

TEST(FontCatalogue, OutlineRulePlacesAfterTheWholeRun)
{
    const CatalogueRecord recs[] = {A, O, B, H};
    const Bytes cat = makeCatalogue(recs);
    EXPECT_EQ(order(insertOutlineRecord(cat, rec("R", kOutlineKind, 700))), "A,O,B,R,H #5");
    // Equal means name, flags, kind and number; the file name does not count.
    const CatalogueEdit equal = insertOutlineRecord(cat, rec("O", kOutlineKind, 720, "OTHER"));
    EXPECT_FALSE(equal.added);
    EXPECT_EQ(equal.file, cat);
    // The scalable rule stops at the outline record, as at any kind but 6.
    EXPECT_EQ(order(insertScalableRecord(cat, rec("R", kScalableKind, 730))), "A,R,O,B,H #5");
}

TEST(FontCatalogue, HostRecordFirst)
{
    const CatalogueRecord recs[] = {H, A};
    const Bytes cat = makeCatalogue(recs);
    EXPECT_EQ(order(insertScalableRecord(cat, rec("R", kScalableKind, 700))), "R,H,A #3");
    EXPECT_EQ(order(insertOutlineRecord(cat, rec("R", kOutlineKind, 700))), "R,H,A #3");
}

TEST(FontCatalogue, RunReachingTheEnd)
{
    const CatalogueRecord recs[] = {A, B};
    Bytes cat = makeCatalogue(recs);
    EXPECT_EQ(insertScalableRecord(cat, rec("R", kScalableKind, 720)).status, CatalogueStatus::cannotUpdate);
    // Same number seen but the end comes first: still no place.
    EXPECT_EQ(insertScalableRecord(cat, rec("R", kScalableKind, 710)).status, CatalogueStatus::cannotUpdate);
    EXPECT_EQ(order(insertOutlineRecord(cat, rec("R", kOutlineKind, 720))), "A,B,R #3");
    // Stray bytes after the last record stay where they are, after the new record.
    cat.insert(cat.end(), {1, 2, 3});
    const CatalogueEdit e = insertOutlineRecord(cat, rec("R", kOutlineKind, 720));
    ASSERT_EQ(e.status, CatalogueStatus::ok);
    EXPECT_EQ(readCatalogue(e.file).strayBytes, 3u);
    EXPECT_EQ(e.file.back(), 3);
}

TEST(FontCatalogue, HeaderIsCopiedAndShortFilesFail)
{
    const CatalogueRecord recs[] = {H};
    Bytes cat = makeCatalogue(recs);
    std::iota(cat.begin(), cat.begin() + kCatalogueHeaderSize, Byte{1});
    const CatalogueEdit e = insertScalableRecord(cat, A);
    ASSERT_EQ(e.status, CatalogueStatus::ok);
    EXPECT_TRUE(std::equal(cat.begin(), cat.begin() + kCatalogueHeaderSize, e.file.begin()));
    const Bytes shortFile(kCatalogueRecordsAt - 1, 0);
    EXPECT_EQ(insertScalableRecord(shortFile, A).status, CatalogueStatus::cannotRead);
    EXPECT_EQ(insertOutlineRecord(shortFile, O).status, CatalogueStatus::cannotRead);
    // A count that cannot be raised has no room for another record.
    storeLE16(cat.data() + kCatalogueHeaderSize, 0xFFFF);
    EXPECT_EQ(insertScalableRecord(cat, A).status, CatalogueStatus::cannotUpdate);
}

}  // namespace
}  // namespace karsel::fontinst
