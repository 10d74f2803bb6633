// The resource manager on real files in a temporary folder: creating and appending, the
// lengths after close, the kind check, first match and slot shadowing, the limits of reads
// and seeks, value resources, read-only files left as they were, entries outside the file,
// and the whole manager over the relocating heap while other blocks move.
#include "common/RscMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Bytes.h"
#include "common/DynObjUtils.h"
#include "common/Files.h"
#include "common/NonMovingHeap.h"
#include "common/RelocatingHeap.h"
#include "common/RscFormat.h"
#include "common/RscMgrFile.h"
#include "common/RscMgrTypes.h"
#include "platform/Fault.h"
#include "platform/TestFolder.h"

namespace karsel::common {
namespace {

using karsel::testing::TestFolder;

std::string text(std::span<const std::uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }
std::span<const std::uint8_t> bytesOf(std::string_view s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

// A temporary folder as C:, the file layer started afresh, empty slots, and a heap of the
// test's choice.
class RscFolder : public TestFolder {
public:
    explicit RscFolder(std::unique_ptr<ObjHeap> heap = std::make_unique<NonMovingHeap>()) : heap_(std::move(heap))
    {
        FilesRestart();
        previous_ = &SelectHeap(*heap_);
        RscState() = RscSlots{};
    }
    ~RscFolder()
    {
        RscSlots& s = RscState();
        for (ObjHandle& h : s.slot) CloseResourceFile(h);
        RscState() = RscSlots{};
        SelectHeap(*previous_);
        FilesRestart();
    }
    void putFile(const std::string& rel, const Bytes& bytes) const { put(rel, text(bytes)); }
    Bytes getFile(const std::string& rel) const
    {
        const std::string s = get(rel);
        return Bytes(s.begin(), s.end());
    }
    ObjHeap& heap() { return *heap_; }

private:
    std::unique_ptr<ObjHeap> heap_;
    ObjHeap* previous_ = nullptr;
};

Bytes sampleFile(std::uint16_t kind = kMenuFileKind)
{
    RscFileBuilder b(kind);
    b.add(5, 9, bytesOf("first"));
    b.add(5, 9, bytesOf("second"));  // same id and type: never found
    b.add(6, 9, bytesOf("0123456789"));
    b.addValue(16001, bytesOf("ABCD"));
    b.add(7, 1, bytesOf("tail"));
    return b.finish();
}

std::string readAll(std::size_t n)
{
    std::string out(n, '\0');
    const std::size_t got = ReadResource(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(out.data()), n));
    out.resize(got);
    return out;
}

TEST(RscMgr, CreateAppendAndCloseLengths)
{
    RscFolder t;
    CreateResourceFile(kMenuFileKind, String("C:\\NEW.MU"));
    ASSERT_EQ(FileStatus(), 0);
    EXPECT_EQ(t.getFile("NEW.MU"), (Bytes{8, 0, 0, 0, 0, 0, 0x01, 0xDA}));

    RscSlots& s = RscState();
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\NEW.MU"));
    ASSERT_NE(s.slot[1], 0);
    s.current = s.slot[1];
    AddResource(1, 9);
    EXPECT_EQ(FileStatus(), 0);
    WriteResourceData(bytesOf("abc"));
    AddResource(2, 9);
    WriteResourceData(bytesOf("de"));
    WriteResourceData(bytesOf("fgh"));  // several writes make one resource
    CloseResourceFile(s.slot[1]);
    EXPECT_EQ(s.slot[1], 0);
    EXPECT_EQ(s.current, 0);

    const Bytes file = t.getFile("NEW.MU");
    ASSERT_EQ(file.size(), 40u);
    const std::optional<RscImage> image = ParseRscFile(file, kMenuFileKind);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->header, (RscHeader{16, 2, kMenuFileKind}));
    EXPECT_EQ(image->entries[0], (RscEntry{1, 9, 8, 3}));
    EXPECT_EQ(image->entries[1], (RscEntry{2, 9, 11, 5}));
    EXPECT_EQ(text(std::span(file).subspan(8, 8)), "abcdefgh");

    CreateResourceFile(kMenuFileKind, String("C:\\NOSUCH\\X.MU"));
    EXPECT_EQ(FileStatus(), 3);  // the create's status stands
    ObjHandle none = 0;
    CloseResourceFile(none);
    EXPECT_EQ(none, 0);
    AddResource(3, 9);  // no current file
    EXPECT_EQ(FileStatus(), fstatus::notResource);
}

TEST(RscMgr, AttachChecksHeaderKindAndDirectory)
{
    RscFolder t;
    Bytes shortDir = sampleFile();
    shortDir.pop_back();
    Bytes foreign = sampleFile(0xFE01);
    t.putFile("SHORT.MU", Bytes{8, 0, 0, 0, 0, 0, 0x01});
    t.putFile("SHORTDIR.MU", shortDir);
    t.putFile("FOREIGN.MU", foreign);
    t.putFile("EMPTY.MU", Bytes{8, 0, 0, 0, 0, 0, 0x01, 0xDA});
    t.putFile("HUGE.MU", Bytes{8, 0, 0, 0, 0x60, 0x15, 0x01, 0xDA});  // 5472 entries do not fit 64 KB

    struct Case {
        const char* name;
        std::uint16_t kind;
        bool attached;
        std::uint16_t status;
    };
    const Case cases[] = {
        {"C:\\SHORT.MU", kMenuFileKind, false, 92},   {"C:\\SHORTDIR.MU", kMenuFileKind, false, 92},
        {"C:\\FOREIGN.MU", kAnyMenuKind, true, 0},    {"C:\\FOREIGN.MU", kMenuFileKind, false, 92},
        {"C:\\EMPTY.MU", kMenuFileKind, true, 0},     {"C:\\HUGE.MU", kMenuFileKind, false, 92},
        {"C:\\MISSING.MU", kMenuFileKind, false, 2},
    };
    for (const Case& c : cases) {
        ObjHandle h = OpenResourceFile(c.kind, String(c.name));
        EXPECT_EQ(h != 0, c.attached) << c.name;
        EXPECT_EQ(FileStatus(), c.status) << c.name;
        if (h != 0) {
            EXPECT_EQ(RscField16(h, rscdesc::currentIndex), kNoCurrentIndex);
            CloseResourceFile(h);
        }
    }
    // A refused file was closed again: all 37 file handles are still free.
    for (int i = 0; i < 5; ++i) (void)OpenResourceFile(kMenuFileKind, String("C:\\SHORT.MU"));
    FileHandle probe[kOpenFileCount];
    for (FileHandle& f : probe) {
        f = OpenFile(String("C:\\EMPTY.MU"), FileMode::read);
        EXPECT_NE(f, kNoFile);
    }
    for (FileHandle& f : probe) CloseFile(f);

    SetFileStatus(2);
    EXPECT_EQ(AttachResourceFile(kMenuFileKind, kNoFile), 0);
    EXPECT_EQ(FileStatus(), 2);  // the invalid handle leaves the status alone
}

TEST(RscMgr, FirstMatchAndSlotShadowing)
{
    RscFolder t;
    t.putFile("ONE.MU", sampleFile());
    RscFileBuilder other(kMenuFileKind);
    other.add(6, 9, bytesOf("from slot 2"));
    other.add(8, 9, bytesOf("only in slot 2"));
    t.putFile("TWO.MU", other.finish());
    RscFileBuilder zero(kMenuFileKind);
    zero.add(9, 9, bytesOf("slot 0"));
    t.putFile("ZERO.MU", zero.finish());

    RscSlots& s = RscState();
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\ONE.MU"));
    FindResource(5, 9);
    EXPECT_EQ(FileStatus(), 0);
    EXPECT_EQ(s.current, s.slot[1]);
    EXPECT_EQ(readAll(20), "first");
    s.slot[2] = OpenResourceFile(kMenuFileKind, String("C:\\TWO.MU"));
    s.slot[0] = OpenResourceFile(kMenuFileKind, String("C:\\ZERO.MU"));
    FindResource(6, 9);
    EXPECT_EQ(s.current, s.slot[2]);
    EXPECT_EQ(readAll(20), "from slot 2");
    FindResource(9, 9);
    EXPECT_EQ(readAll(20), "slot 0");
    const ObjHandle current = s.current;
    FindResource(6, 10);  // right id, wrong type
    EXPECT_EQ(FileStatus(), fstatus::notResource);
    EXPECT_EQ(s.current, current);
    SeekResource(0);
    EXPECT_EQ(readAll(20), "slot 0");  // the current resource is still the last one found

    std::uint16_t id = 0, type = 0;
    std::uint32_t offset = 0, length = 0;
    EXPECT_TRUE(GetDirectoryEntry(s.slot[2], 1, id, type, offset, length));
    EXPECT_EQ(id, 8);
    EXPECT_EQ(length, 14u);
    SetFileStatus(5);
    EXPECT_FALSE(GetDirectoryEntry(s.slot[2], 2, id, type, offset, length));  // index = entry count
    EXPECT_FALSE(GetDirectoryEntry(0, 0, id, type, offset, length));
    EXPECT_EQ(FileStatus(), 5);  // not touched
    EXPECT_EQ(id, 8);
}

TEST(RscMgr, ReadsAndSeeksStopAtTheEndOfTheResource)
{
    RscFolder t;
    t.putFile("ONE.MU", sampleFile());
    RscSlots& s = RscState();
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\ONE.MU"));
    FindResource(6, 9);
    EXPECT_EQ(readAll(16), "0123456789");
    EXPECT_EQ(FileStatus(), 0);
    EXPECT_EQ(readAll(16), "");
    EXPECT_EQ(FileStatus(), 0);  // nothing transferred, status unchanged
    SeekResource(10);  // exactly the end: refused
    EXPECT_EQ(readAll(1), "");
    SeekResource(9);
    EXPECT_EQ(readAll(1), "9");
    SeekResource(3);
    SeekResource(-1);  // ignored
    EXPECT_EQ(readAll(2), "34");
    EXPECT_EQ(WriteResource(bytesOf("xyzxyzxyz")), 5u);  // cut at the end of the resource
    SeekResource(0);
    EXPECT_EQ(readAll(16), "01234xyzxy");

    FindResource(5, 9);
    String word(3);
    SeekResource(0);
    // "first" read as a string: length byte 'f' (102) with only 4 bytes behind it
    ReadResourceString(word);
    EXPECT_EQ(word, "irs");
}

TEST(RscMgr, ValueResources)
{
    RscFolder t;
    t.putFile("ONE.MU", sampleFile());
    RscSlots& s = RscState();
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\ONE.MU"));
    std::uint16_t length = 77;
    ASSERT_TRUE(GetValueLength(16001, length));
    EXPECT_EQ(length, 4);
    const std::string big = "WXYZ-beyond-the-value";
    ASSERT_TRUE(WriteValue(16001, bytesOf(big)));
    std::array<std::uint8_t, 8> back{};
    ASSERT_TRUE(ReadValue(16001, back));
    EXPECT_EQ(text(std::span(back).first(5)), std::string("WXYZ") + '\0');
    length = 77;
    EXPECT_FALSE(GetValueLength(16002, length));
    EXPECT_EQ(FileStatus(), fstatus::notResource);
    EXPECT_EQ(length, 77);
    EXPECT_FALSE(ReadValue(16002, back));
    CloseResourceFile(s.slot[1]);

    // Exactly 4 bytes after the length word changed; "tail" behind them is untouched.
    Bytes want = sampleFile();
    const std::optional<RscImage> image = ParseRscFile(want, kMenuFileKind);
    std::copy_n("WXYZ", 4, want.begin() + image->entries[3].offset + 2);
    EXPECT_EQ(t.getFile("ONE.MU"), want);
}

TEST(RscMgr, ReadOnlyFileStaysAsItWas)
{
    RscFolder t;
    // A file whose directory is not at its end and that has no entries would be rewritten
    // (and cut) by a close; opened read only it is left byte for byte.
    Bytes odd = sampleFile();
    storeLE16(odd.data() + 4, 0);
    odd.push_back('!');
    t.putFile("ODD.MU", odd);
    RscSlots& s = RscState();
    s.slot[1] = AttachResourceFile(kMenuFileKind, OpenFile(String("C:\\ODD.MU"), FileMode::read));
    ASSERT_NE(s.slot[1], 0);
    CloseResourceFile(s.slot[1]);
    EXPECT_EQ(t.getFile("ODD.MU"), odd);

    // Opened for writing, the same close writes header and directory and cuts the file at
    // the directory offset.
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\ODD.MU"));
    ASSERT_NE(s.slot[1], 0);
    CloseResourceFile(s.slot[1]);
    EXPECT_EQ(t.getFile("ODD.MU").size(), loadLE32(odd.data()));

    t.putFile("ONE.MU", sampleFile());
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\ONE.MU"));
    FindResource(6, 9);
    EXPECT_EQ(readAll(3), "012");
    CloseResourceFile(s.slot[1]);
    EXPECT_EQ(t.getFile("ONE.MU"), sampleFile());  // read and closed: the same bytes
}

TEST(RscMgr, EntriesOutsideTheFileGiveWhatTheFileHolds)
{
    RscFolder t;
    RscFileBuilder b(kMenuFileKind);
    b.add(1, 9, bytesOf("data"));
    Bytes file = b.finish();  // 8 + 4 + 12 bytes
    storeLE32(file.data() + 12 + 8, 100);  // entry 0: offset 8, length 100 (past the end)
    Bytes dir(file.end() - 12, file.end());
    file.resize(file.size() - 12);
    storeLE16(dir.data(), 2);
    storeLE32(dir.data() + 4, 0xFFFFFF00);  // a second entry far beyond the end
    storeLE32(dir.data() + 8, 0x200);
    file.insert(file.end(), dir.begin(), dir.end());
    Bytes first(file.begin() + 12, file.begin() + 24);
    storeLE16(first.data(), 1);
    storeLE32(first.data() + 4, 8);
    storeLE32(first.data() + 8, 100);
    file.insert(file.end(), first.begin(), first.end());
    storeLE16(file.data() + 4, 2);
    t.putFile("OUT.MU", file);

    RscSlots& s = RscState();
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\OUT.MU"));
    ASSERT_NE(s.slot[1], 0);
    FindResource(1, 9);
    std::array<std::uint8_t, 100> buffer;
    buffer.fill('#');
    const std::size_t got = ReadResource(buffer);
    EXPECT_EQ(got, file.size() - 8);  // the rest of the file, directory bytes included
    EXPECT_EQ(FileStatus(), 0);
    EXPECT_EQ(buffer[got], '#');  // nothing beyond what the file held
    EXPECT_EQ(ReadResource(buffer), 0u);
    EXPECT_EQ(FileStatus(), fstatus::endOfFile);
    FindResource(2, 9);
    EXPECT_EQ(ReadResource(buffer), 0u);
    EXPECT_EQ(FileStatus(), fstatus::endOfFile);
    CloseResourceFile(s.slot[1]);
}

TEST(RscMgr, ShortWriteStillCountsTheData)
{
    RscFolder t;
    CreateResourceFile(kMenuFileKind, String("C:\\FULL.MU"));
    RscSlots& s = RscState();
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\FULL.MU"));
    s.current = s.slot[1];
    AddResource(1, 9);
    std::optional<fault::Plan> plan = fault::parse("write:1=2@FULL.MU");
    ASSERT_TRUE(plan);
    fault::set(*plan);
    WriteResourceData(bytesOf("abcdef"));
    EXPECT_EQ(FileStatus(), fstatus::shortWrite);
    fault::clear();
    std::uint16_t id = 0, type = 0;
    std::uint32_t offset = 0, length = 0;
    ASSERT_TRUE(GetDirectoryEntry(s.slot[1], 0, id, type, offset, length));
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(RscField32(s.slot[1], rscdesc::directoryOffset), 14u);
}

TEST(RscMgr, WorksOverTheRelocatingHeapWhileBlocksMove)
{
    RscFolder t(std::make_unique<RelocatingHeap>(48 * 1024));
    ObjHeap& heap = t.heap();
    t.putFile("ONE.MU", sampleFile());
    CreateResourceFile(kMenuFileKind, String("C:\\NEW.MU"));
    RscSlots& s = RscState();

    // Blocks in front of the descriptors, freed later so that compaction slides them down.
    ObjHandle spacer = heap.Allocate(6000);
    s.slot[1] = OpenResourceFile(kMenuFileKind, String("C:\\ONE.MU"));
    ObjHandle spacer2 = heap.Allocate(6000);
    s.slot[2] = OpenResourceFile(kMenuFileKind, String("C:\\NEW.MU"));
    const std::uint8_t* before = heap.Deref(s.slot[1]);
    heap.Free(spacer);
    heap.Free(spacer2);
    std::vector<ObjHandle> filler;
    for (int i = 0; i < 4; ++i) filler.push_back(heap.Allocate(7000));  // too big for the holes
    EXPECT_NE(heap.Deref(s.slot[1]), before);  // the descriptor has moved

    FindResource(6, 9);
    EXPECT_EQ(readAll(4), "0123");
    s.current = s.slot[2];
    for (std::uint16_t i = 0; i < 200; ++i) {
        AddResource(i, 9);  // the directory grows: its block moves
        const std::string data = "resource " + std::to_string(i);
        WriteResourceData(bytesOf(data));
        ObjHandle churn = heap.Allocate(static_cast<std::uint16_t>(100 + i));
        heap.Free(churn);
        if (i % 50 == 0) {
            heap.Free(filler.back());
            filler.pop_back();
        }
    }
    FindResource(6, 9);  // slot 2 has its own resource 6 now and hides slot 1's
    EXPECT_EQ(readAll(40), "resource 6");
    CloseResourceFile(s.slot[2]);
    CloseResourceFile(s.slot[1]);

    const Bytes file = t.getFile("NEW.MU");
    const std::optional<RscImage> image = ParseRscFile(file, kMenuFileKind);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->entries.size(), 200u);
    EXPECT_EQ(text(RscEntryBytes(file, image->entries[199])), "resource 199");
    EXPECT_EQ(image->header.directoryOffset + 200 * 12, file.size());
    EXPECT_EQ(t.getFile("ONE.MU"), sampleFile());
}

}  // namespace
}  // namespace karsel::common
