/* The engine through its C header and shared library only, as a host written in C would use
 * it: the worked example's four records into a file in memory, checked byte for byte, then
 * read back. */
#include "wrpcodec/wrpcodec.h"

#include <stdio.h>
#include <string.h>

/* Runs one write and read round trip against a file held in static memory. main hands the engine
   two callbacks that write to and seek within this buffer, sends a begin block, four records and
   an end call, and compares chosen byte ranges of the result. The same buffer then goes to the
   worksheet reader, whose callback checks the records against the table they were written from.
   The write phase must finish first, because the read phase takes its length from the size it
   leaves behind. */
static unsigned char file[4096];
/* size is the highest position reached, so seeking back to rewrite earlier bytes does not shorten
   the file. */
static uint32_t position, size;

static uint16_t mem_write(void* context, uint16_t handle, const uint8_t* data, uint16_t count,
                          uint16_t* written)
{
    (void)context;
    (void)handle;
    /* Tested before anything is copied, so a write that does not fit fails whole and leaves the
       buffer, position and *written as they were. */
    if (position + count > sizeof file)
        return 29;
    memcpy(file + position, data, count);
    position += count;
    if (position > size)
        size = position;
    *written = count;
    return 0;
}

static uint16_t mem_seek(void* context, uint16_t handle, uint8_t origin, int32_t offset, uint32_t* at)
{
    (void)context;
    (void)handle;
    /* Origin 0 counts from the start, 1 from the current position and any other value from the
       end: with size 65, origin 2 and offset -5 give 60. */
    position = (uint32_t)((origin == 0 ? 0 : origin == 1 ? (int32_t)position : (int32_t)size) + offset);
    *at = position;
    return 0;
}

/* Compares each record read back with the record that was saved. */
struct ReadBack {
    const unsigned char (*records)[40];
    int count;
    int same;
};

static int compare_record(void* context, uint16_t type, const uint8_t* data, uint16_t length)
{
    struct ReadBack* back = context;
    const unsigned char* want = back->records[back->count++];
    /* A row starts with type and length, low byte first: {15, 0, 18, 0} means type 15 with 18 data
       bytes from want + 4. The count test comes first so that a fifth record is not compared with
       memory past the table; it still raises count, and main then rejects the total. */
    if (back->count <= 4 && type == (want[0] | want[1] << 8) && length == (want[2] | want[3] << 8) &&
        memcmp(data, want + 4, length) == 0)
        ++back->same;
    return 0;
}

int main(void)
{
    static const unsigned char records[][40] = {
        {13, 0, 7, 0, 0xFF, 0, 0, 0, 0, 5, 0},
        {13, 0, 7, 0, 0xFF, 1, 0, 0, 0, 5, 0},
        {15, 0, 18, 0, 0xFF, 2, 0, 0, 0, '\'', 'H', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0},
        {14, 0, 13, 0, 0xFF, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
    };
    static const unsigned char stream[19] = {0x31, 0x00, 0x00, 0x2E, 0x64, 0x08, 0x3E, 0x65, 0xC7, 0x39,
                                             0x3D, 0x94, 0x17, 0x29, 0x44, 0x00, 0x30, 0xF8, 0x00};
    static _Alignas(16) unsigned char storage[65536];
    const WrpDosServices dos = {NULL, mem_write, mem_seek};
    const WrpBeginBlock begin = {5, 0, 0, 0, 0, NULL};
    WrpEngine* engine;
    int i;

    if (wrp_engine_size() > sizeof storage)
        return 1;
    engine = wrp_engine_init(storage, sizeof storage, &dos);
    if (engine == NULL || wrp_call(engine, WRP_BEGIN_FILE, &begin) != WRP_SUCCESS)
        return 1;
    for (i = 0; i < 4; ++i)
        if (wrp_call(engine, WRP_PUT_RECORD, records[i]) != WRP_SUCCESS)
            return 1;
    /* The further call after the end must report failure, yet the error flag tested next must
       still be zero. */
    if (wrp_call(engine, WRP_END_FILE, NULL) != WRP_SUCCESS || wrp_call(engine, 3, NULL) != WRP_FAILURE)
        return 1;
    /* The stream covers bytes 46 to 64, so the text after it starts at 65. Bytes 12 to 45 are not
       compared. */
    if (memcmp(file, "Z20NNNNNNNNY", 12) != 0 || memcmp(file + 46, stream, sizeof stream) != 0 ||
        memcmp(file + 65, "SFTSP", 5) != 0 || wrp_error_flag(engine) != 0) {
        puts("the engine wrote other bytes");
        return 1;
    }
    {
        /* The file reads back to the four records; cut short, it is refused with a reason. */
        struct ReadBack back = {records, 0, 0};
        WrpReadInfo info;
        if (wrp_read_worksheet(file, size, NULL, 0, compare_record, &back, &info) != WRP_READ_OK ||
            back.count != 4 || back.same != 4 || info.record_count != 4) {
            printf("the file read back as other records: %s\n", info.reason);
            return 1;
        }
        back.count = back.same = 0;
        /* A length of 60 cuts inside the stream. The reader must then hand over no record at all,
           not just stop early, which is why count was set back to 0 and must stay there. */
        if (wrp_read_worksheet(file, 60, NULL, 0, compare_record, &back, &info) != WRP_READ_DAMAGED ||
            info.reason[0] == 0 || back.count != 0) {
            puts("a cut file was not refused");
            return 1;
        }
    }
    puts("the C interface wrote the expected file and read it back");
    return 0;
}
