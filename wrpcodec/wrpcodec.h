/* The worksheet compression engine's C interface: a host hands it a worksheet's records while
 * saving and it writes the compressed worksheet through DOS-like write and seek services that
 * the host supplies; a host that loads reads a compressed worksheet back into its records. The
 * engine allocates nothing: its whole state lives in storage the host gives it. */
#ifndef KARSEL_WRPCODEC_H
#define KARSEL_WRPCODEC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define WRP_API __attribute__((visibility("default")))
#else
#define WRP_API
#endif

/* The DOS file services the engine writes through. Each returns 0 on success or a DOS error
 * number. `write` stores the number of bytes actually written in *written (fewer than asked
 * means the disk is full); `seek` moves the file pointer (origin 0 = start, 1 = current
 * position, 2 = end) and stores the new absolute position in *position. */
typedef struct WrpDosServices {
    void* context;
    uint16_t (*write)(void* context, uint16_t handle, const uint8_t* data, uint16_t count, uint16_t* written);
    uint16_t (*seek)(void* context, uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position);
} WrpDosServices;

/* The begin block of BeginFile. `password` leads to one length byte and then that many
 * characters; it is read only when `password_present` is nonzero. */
typedef struct WrpBeginBlock {
    uint16_t handle;         /* output file, positioned where the compressed data begins */
    uint16_t drop_empty;     /* 1 = leave out blank cells and labels of spaces only */
    uint16_t formula_values; /* 1 = short formula values, 2 = none, other = full */
    uint16_t ignored;
    uint16_t password_present; /* nonzero: `password` is valid */
    const uint8_t* password;
} WrpBeginBlock;

enum { WRP_BEGIN_FILE = 0, WRP_PUT_RECORD = 1, WRP_END_FILE = 2 };
enum { WRP_SUCCESS = 0, WRP_FAILURE = 1 };

typedef struct WrpEngine WrpEngine;

/* Bytes and alignment of the storage an engine needs. */
WRP_API size_t wrp_engine_size(void);
WRP_API size_t wrp_engine_alignment(void);

/* Lays an engine in its loaded state into `storage` (at least wrp_engine_size() bytes, aligned
 * to wrp_engine_alignment()) and returns it, or NULL when the storage is too small or
 * misaligned. `dos` is the host's service entry: the engine reads it afresh at every BeginFile,
 * so it must stay valid while the engine is used. The storage stays the host's. */
WRP_API WrpEngine* wrp_engine_init(void* storage, size_t size, const WrpDosServices* dos);

/* The one entry point. `function` selects the operation; `block` is a WrpBeginBlock for
 * WRP_BEGIN_FILE, a worksheet record (16-bit type, 16-bit data length, the data, little-endian)
 * for WRP_PUT_RECORD, and unused for WRP_END_FILE. Returns WRP_SUCCESS or WRP_FAILURE; any other
 * function number is refused with WRP_FAILURE and changes nothing. */
WRP_API int wrp_call(WrpEngine* engine, uint8_t function, const void* block);

/* The engine's sticky error flag (nonzero once a write failed or a password was refused) and
 * its status byte (20 after a failed EndFile). */
WRP_API int wrp_error_flag(const WrpEngine* engine);
WRP_API int wrp_status(const WrpEngine* engine);

/* Reading a compressed worksheet back, for a host that loads one. */

/* Receives each record in stream order: its type, its data and the data's length, in the form
 * PutRecord takes them. `data` is valid during the call only. Returning nonzero stops the
 * reading (WRP_READ_STOPPED). */
typedef int (*WrpRecordSink)(void* context, uint16_t type, const uint8_t* data, uint16_t length);

/* What the header said, how many records were handed over, and why reading stopped. */
typedef struct WrpReadInfo {
    uint8_t drop_empty;           /* the file was saved without blank cells and space labels */
    uint8_t no_formula_values;    /* formula cells come back with the value 0 */
    uint8_t short_formula_values; /* formula values come back from their 32-bit short form */
    uint8_t enciphered;           /* the file needs its password */
    uint16_t formula_count;       /* formulas in the dictionary */
    uint32_t record_count;        /* records handed to the sink */
    char reason[128];             /* empty, or why the file could not be read (a text) */
} WrpReadInfo;

enum {
    WRP_READ_OK = 0,
    WRP_READ_DAMAGED = 1,        /* not a compressed worksheet, unfinished or damaged: see reason */
    WRP_READ_NEEDS_PASSWORD = 2, /* enciphered, and no password was given */
    WRP_READ_WRONG_PASSWORD = 3,
    WRP_READ_STOPPED = 4 /* the sink asked to stop */
};

/* Reads the compressed worksheet in file[0..size) and hands its records to `sink`. `password`
 * (password_length characters, either case; may be NULL when 0) is used only when the file is
 * enciphered. The header, the formula dictionary, the pointer table and the end text are
 * checked before the first record is handed over; damage inside the record stream stops the
 * reading there, after the records before it were handed over, so a host that wants all or
 * nothing keeps them aside until WRP_READ_OK. Allocates nothing; uses at most 128 KB of stack.
 * `info` may be NULL. */
WRP_API int wrp_read_worksheet(const uint8_t* file, size_t size, const uint8_t* password, size_t password_length,
                               WrpRecordSink sink, void* context, WrpReadInfo* info);

#ifdef __cplusplus
}
#endif

#endif
