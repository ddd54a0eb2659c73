/* The C interface of the PDF engine library (libkestopdf): the entry points
 * the program's PDF export loads at run time, the records it passes and the
 * page-stream format in which a recorded page reaches the library.
 *
 * Only this header connects the library to the program: it is plain C (the
 * C++ parts are guarded), so the library needs neither Qt nor anything of
 * the program to be built or used.
 *
 * All integers are little-endian. Pointers and handles are 8 bytes wide at
 * 8-byte alignment; the fields behind them follow them. UTF-16 text is
 * char16_t, zero-terminated. */
#ifndef KESTO_WPPDF_H
#define KESTO_WPPDF_H

#include <stdint.h>
#ifdef __cplusplus
#include <cstddef>
#include <uchar.h>
#else
#include <stddef.h>
#include <uchar.h>
#endif

#if defined(__GNUC__)
#define WPPDF_EXPORT __attribute__((visibility("default")))
#else
#define WPPDF_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's file name the program looks for unless told otherwise. */
#define WPPDF_DEFAULT_LIBRARY "libkestopdf.so.1"

/* --- the callback --------------------------------------------------------
 * kind 1: an error or a message (number, UTF-16 text); number 20: a page is
 *         about to start.
 * kind 2: number is the page count of an input file.
 * kind 3: extra information, data points to a record.
 * kind 4: a merge text is asked for; the answer comes back as string
 *         property 15. */
typedef void (*WPPDF_Callback)(void* user, int32_t kind, int32_t number, void* data);

enum {
    WPPDF_CB_ERROR = 1,
    WPPDF_CB_PAGECOUNT = 2,
    WPPDF_CB_EXTRAINFO = 3,
    WPPDF_CB_MERGETEXT = 4,
    WPPDF_MSG_STARTPAGE = 20
};

/* Error numbers reported through the callback (kind 1). */
enum {
    WPPDF_ERR_PAGESTREAM = 101,   /* a page stream could not be read */
    WPPDF_ERR_FONTFILE = 102,     /* a font file is missing or unreadable */
    WPPDF_ERR_IMAGEDATA = 103,    /* image data that cannot be decoded */
    WPPDF_ERR_UNKNOWNIMAGE = 104, /* a placement naming no known image */
    WPPDF_ERR_ORDER = 105,        /* an action out of order */
    WPPDF_ERR_WRITE = 106,        /* the output could not be written */
    WPPDF_ERR_ENCRYPTION = 107    /* encryption asked for under PDF/A: none */
};

/* --- entry points -------------------------------------------------------- */
typedef void* (*WPPDF_InitializeProc)(int32_t size1, int32_t size2, int32_t size3, int32_t mode,
                                      WPPDF_Callback callback, void* user);
typedef void (*WPPDF_FinalizeProc)(void* env);
typedef int32_t (*WPPDF_SetIPropProc)(void* env, int32_t id, int32_t value);
typedef void (*WPPDF_SetSPropProc)(void* env, int32_t id, const char* value);
typedef void (*WPPDF_SetSPropWProc)(void* env, int32_t id, const char16_t* value);
typedef int32_t (*WPPDF_ActionProc)(void* env, int32_t id, intptr_t value, void* data);
typedef void (*WPPDF_InitializePageProc)(void* env, int32_t zero, const void* initRec);
typedef void (*WPPDF_VRBEXECProc)(void);

WPPDF_EXPORT void* WPPDF_Initialize(int32_t size1, int32_t size2, int32_t size3, int32_t mode,
                                    WPPDF_Callback callback, void* user);
WPPDF_EXPORT void WPPDF_Finalize(void* env);
WPPDF_EXPORT int32_t WPPDF_SetIProp(void* env, int32_t id, int32_t value);
WPPDF_EXPORT void WPPDF_SetSProp(void* env, int32_t id, const char* value);
WPPDF_EXPORT void WPPDF_SetSPropW(void* env, int32_t id, const char16_t* value);
WPPDF_EXPORT int32_t WPPDF_Action(void* env, int32_t id, intptr_t value, void* data);
WPPDF_EXPORT void WPPDF_InitializePage(void* env, int32_t zero, const void* initRec);
WPPDF_EXPORT void _WPPDF_VRBEXEC(void);

/* --- integer properties -------------------------------------------------- */
enum {
    WPPDF_IPROP_ENCODESTREAM = 1,
    WPPDF_IPROP_COMPRESSSTREAM = 2, /* 0 none, else deflate */
    WPPDF_IPROP_PAGEMODE = 3,
    WPPDF_IPROP_FONTMODE = 4, /* 7: CID-keyed fonts, else simple TrueType fonts */
    WPPDF_IPROP_CONVERTJPEG = 6,
    WPPDF_IPROP_ENCRYPTION = 7, /* bit 0 encrypt; 1 print, 2 change, 3 copy, 4 forms,
                                   5 low-quality print only, 6 assemble, 7 fill in,
                                   8 accessibility */
    WPPDF_IPROP_INPUTFILEMODE = 8,
    WPPDF_IPROP_PDFREADMODE = 9,
    WPPDF_IPROP_RESERVED10 = 10,
    WPPDF_IPROP_JPEGQUALITY = 12,
    WPPDF_IPROP_ZOOMMODE = 14,
    WPPDF_IPROP_SECURITY = 15, /* 0: 40-bit RC4 (revision 2), 1: 128-bit (revision 3) */
    WPPDF_IPROP_EMBEDFONTMSG = 21,
    WPPDF_IPROP_ENLARGEFONTWIDTH = 22,
    WPPDF_IPROP_OUTLINECHARSET = 24,
    WPPDF_IPROP_THUMBNAILS = 25,
    WPPDF_IPROP_MODES = 26,
    WPPDF_IPROP_OPTIONS = 27,
    WPPDF_IPROP_UNICODE = 28,
    WPPDF_IPROP_PRESELECTEDCJK = 29,
    WPPDF_IPROP_PUBLICDOMAIN = 30,
    WPPDF_IPROP_MODESEX = 31,
    WPPDF_IPROP_PDFAMODE = 50,    /* 0 off, 1 level A, 2 level B, 3 level 3B */
    WPPDF_IPROP_CIDFONTMODE = 51, /* 1: CID-keyed fonts, 2: for symbol fonts */
    WPPDF_IPROP_INFOUTF8 = 53,
    /* Finished objects (page contents, pictures, fonts) of at least this
       many bytes wait in a temporary file until the document is written
       (default 1024); -1 keeps every object in memory. */
    WPPDF_IPROP_SPILLBYTES = 60,
    /* 1: the calls of a page (InitializePage, 4535, 4544 and 4536) are
       carried out in their order on a thread of the library's own while
       the caller goes on with the next page. They return 0 at once unless
       out of order; what they report (a damaged page stream, a missing
       font file) reaches the callback at a later call, on the caller's
       thread, and 4555 then tells of a page that failed. Every other call
       first waits until the pages given before are done. The file made is
       the same. 0 (the default): every call is carried out at once. */
    WPPDF_IPROP_PAGETHREAD = 61,
    WPPDF_PROBE_VERSION4 = 1001,
    WPPDF_PROBE_VERSION5 = 1002,
    WPPDF_PROBE_VERSION6 = 1003,
    WPPDF_PROBE_VERSION7 = 1004,
    WPPDF_PROBE_UNICODE = 1005
};

/* --- string properties --------------------------------------------------- */
enum {
    WPPDF_SPROP_AUTHOR = 1,
    WPPDF_SPROP_CREATIONDATE = 2, /* "D:" and 14 digits */
    WPPDF_SPROP_MODDATE = 3,
    WPPDF_SPROP_PRODUCER = 4,
    WPPDF_SPROP_TITLE = 5,
    WPPDF_SPROP_SUBJECT = 6,
    WPPDF_SPROP_KEYWORDS = 7,
    WPPDF_SPROP_EXCLUDEDFONTS = 9,
    WPPDF_SPROP_OWNERPASSWORD = 10,
    WPPDF_SPROP_USERPASSWORD = 11,
    WPPDF_SPROP_INPUTFILE = 12,
    WPPDF_SPROP_MERGESTART = 14,
    WPPDF_SPROP_MERGETEXT = 15,
    WPPDF_SPROP_INFOLINES = 16,
    WPPDF_SPROP_COPYRIGHT = 17,
    WPPDF_SPROP_COPYRIGHTURL = 18,
    WPPDF_SPROP_XMPINFO = 19,
    WPPDF_SPROP_XMPSCHEMA = 20,
    WPPDF_SPROP_TYPE3FONTS = 21
};

/* --- actions -------------------------------------------------------------- */
enum {
    WPPDF_ACT_STARTDOC = 4533,
    WPPDF_ACT_ENDDOC = 4534,
    WPPDF_ACT_STARTPAGE = 4535,
    WPPDF_ACT_ENDPAGE = 4536,
    WPPDF_ACT_MEMORY = 4537,
    WPPDF_ACT_SAVE = 4538,
    WPPDF_ACT_CLOSE = 4539,
    WPPDF_ACT_LINKAREA = 4541,
    WPPDF_ACT_BOOKMARK = 4542,
    WPPDF_ACT_OUTLINE = 4543,
    WPPDF_ACT_DRAWPAGE = 4544,
    WPPDF_ACT_STARTFORM = 4545,
    WPPDF_ACT_ENDFORM = 4546,
    WPPDF_ACT_USEFORM = 4547,
    WPPDF_ACT_COMMAND = 4548,
    WPPDF_ACT_IMAGE = 4549,
    WPPDF_ACT_INITDC = 4551,
    WPPDF_ACT_PAGEFAILED = 4555,
    WPPDF_ACT_EMBEDDATA = 4557,
    WPPDF_ACT_DRAWPAGEMEM = 4558,
    WPPDF_ACT_ANNOTATION = 4563,
    WPPDF_ACT_ATTACHMENT = 4565,
    /* Figures of the document ended (data: WPPDF_Statistics); 0, or -1
     * before the document's end. */
    WPPDF_ACT_STATISTICS = 4600
};

typedef struct WPPDF_Statistics {
    int64_t subsetMicros; /* time spent subsetting fonts */
    int32_t fonts;        /* font files embedded */
    int32_t subsets;      /* subsets made (one per font and document) */
    int32_t pages;
    int32_t objects;
    int64_t spilledBytes;    /* bytes of objects that waited in a temporary file */
    int64_t peakHeldBytes;   /* the most bytes of objects held in memory at once */
    int64_t pageRecordBytes; /* bytes of what is kept of every page until the end */
} WPPDF_Statistics;

/* --- records ------------------------------------------------------------- */
#pragma pack(push, 1)
/* One page: its size in device units of its resolution. 37 bytes. */
typedef struct TWPPDF_InitRec {
    int32_t pagew;
    int32_t pageh;
    int32_t xres;
    int32_t yres;
    int32_t rotation;
    int32_t specialcolor;
    int32_t left_offset;
    int32_t top_offset;
    uint8_t thumbnails;
    float fontmul;
} TWPPDF_InitRec;
#pragma pack(pop)

/* Zero-filled before use; what a command does not name stays 0. */
typedef struct PDFCommandRecord {
    int32_t reserved0;
    int32_t reserved4;
    int32_t x; /* or the left edge */
    int32_t y; /* or the top edge */
    int32_t w;
    int32_t h;
    int32_t angle;       /* forms; horizontal resolution for a page */
    int32_t yres;        /* vertical resolution for a page */
    char name[256];      /* watermark or form name, outline caption (8-bit) */
    char bookmark[256];  /* bookmark name (8-bit) */
    int32_t relation;    /* outlines: 4 first child of, 5 next sibling of */
    int32_t reference;   /* the reference outline id */
    int32_t captionkind; /* 2: the caption is `wcaption` */
    int32_t reserved556;
    const char16_t* wcaption;
    const void* data; /* page stream bytes (drawing from memory) */
    int32_t datalen;
    int32_t reserved580;
} PDFCommandRecord;

/* Data kinds of PDFImageRecord.kind. */
enum {
    WPPDF_IMAGE_ARGB = 0, /* `bits`: width x height 32-bit ARGB pixels (0xAARRGGBB) */
    WPPDF_IMAGE_JPEG = 2,
    WPPDF_IMAGE_PNG = 4,
    WPPDF_IMAGE_JPEG_GRAY = 7,
    WPPDF_IMAGE_JPEG_CMYK = 6
};

typedef struct PDFImageRecord {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    int32_t id; /* result: the image id, or below 0 */
    int32_t reserved20;
    void* handle; /* an image id to draw again when data is null */
    const void* info;
    const void* bits;
    const void* data; /* compressed data, or the UTF-16 name of a PNG file */
    int32_t datalen;
    int32_t kind;
    int32_t srcw;
    int32_t srch;
} PDFImageRecord;

/* Annotations: up to four points in the record, more behind it. */
typedef struct PDFAnnotationRecord {
    int32_t mode; /* bit 0: printed */
    int32_t reserved4;
    const char* type;       /* "Text", "Square", "Circle", "Line", "Highlight", ... */
    const char16_t* params; /* comma text: "Contents=...", "Title=...", "Color=RRGGBB" */
    int32_t popup;          /* id of an annotation this one is the popup of, or 0 */
    int32_t reserved[4];
    int32_t count;     /* twice the number of points */
    int32_t points[8]; /* x, y pairs in device units of the current page */
} PDFAnnotationRecord;

/* Embedded data (4557, 4565): a named byte block; an attachment may add a
 * description, a media type ("image/jpeg") and its modification date
 * ("D:" and 14 digits), each left null when not known. */
typedef struct PDFEmbedRecord {
    int32_t left, top, right, bottom;
    const char16_t* name;
    const void* data;
    int32_t datalen;
    int32_t reserved;
    const char16_t* description;
    const char16_t* type;
    const char* moddate;
} PDFEmbedRecord;

/* The handle action 4544 takes: a page stream in memory, valid for the call. */
typedef struct WPPDF_PageStream {
    const void* data;
    int64_t size;
} WPPDF_PageStream;

/* --- the page stream -------------------------------------------------------
 * One recorded page: "KPG1", then int32 width, height, xres, yres, then the
 * fallback font file (string), then records until the end. A record is one
 * byte of kind, a uint32 payload length and the payload, so that a reader
 * skips what it does not know. Strings are a uint32 byte count and UTF-8;
 * colours are uint32 0xAARRGGBB; rectangles int32 left, top, width, height;
 * points int32 x, y; a pen is colour, int32 width, byte style (0 solid, 1 dot,
 * 2 dash, 3 clear, 4 dash-dot, 5 dash-dot-dot), byte mode; a brush is colour
 * and byte style (0 solid, 1 clear). Coordinates are logical units of the
 * page, put on the page through the latest transform record.
 *
 * Payloads:
 *  FILLRECT    rect, colour
 *  RECTANGLE   rect, pen, brush
 *  LINE        point from, point to, pen
 *  PIXEL       point, colour
 *  ELLIPSE     rect, pen, brush
 *  IMAGE       rect, byte smooth, int32 w, int32 h, w*h ARGB pixels
 *  COMMENT     int32 kind, rect, uint32 length, the comment record
 *  TEXT        string font file, int32 face index, int32 pixel size, colour,
 *              point baseline start, int32 orientation (tenths of a degree),
 *              byte flags (1 rtl, 2 outline, 4 opaque rectangle, 8 underline,
 *              16 strike-out), rect opaque rectangle, colour background, pen,
 *              uint32 n, n int32 x offsets of the characters from the
 *              baseline start, n uint16 UTF-16 code units
 *  CLIP        byte has clip, uint32 n, n rects (device pixels)
 *  SAVE, RESTORE  nothing
 *  ROUNDRECT   rect, int32 corner w, int32 corner h, pen, brush
 *  POLYLINE    pen, uint32 n, n points
 *  POLYGON     pen, brush, uint32 n, n points
 *  FOCUSRECT, INVERT  rect (kept, nothing on paper)
 *  TRANSFORM   6 doubles m11 m12 m21 m22 dx dy: logical units to device pixels
 *  ROTIMAGE    point centre, int32 w, int32 h, double angle, byte smooth,
 *              int32 iw, int32 ih, iw*ih ARGB pixels
 *  GRADIENT    rect, colour from, colour to, double angle */
#define WPPDF_PAGESTREAM_MAGIC "KPG1"
enum {
    WPPDF_PS_FILLRECT = 0,
    WPPDF_PS_RECTANGLE = 1,
    WPPDF_PS_LINE = 2,
    WPPDF_PS_PIXEL = 3,
    WPPDF_PS_ELLIPSE = 4,
    WPPDF_PS_IMAGE = 5,
    WPPDF_PS_COMMENT = 6,
    WPPDF_PS_TEXT = 7,
    WPPDF_PS_CLIP = 8,
    WPPDF_PS_SAVE = 9,
    WPPDF_PS_RESTORE = 10,
    WPPDF_PS_ROUNDRECT = 11,
    WPPDF_PS_POLYLINE = 12,
    WPPDF_PS_POLYGON = 13,
    WPPDF_PS_FOCUSRECT = 14,
    WPPDF_PS_INVERT = 15,
    WPPDF_PS_TRANSFORM = 16,
    WPPDF_PS_ROTIMAGE = 17,
    WPPDF_PS_GRADIENT = 18
};
enum {
    WPPDF_PS_TEXT_RTL = 1,
    WPPDF_PS_TEXT_OUTLINE = 2,
    WPPDF_PS_TEXT_OPAQUE = 4,
    WPPDF_PS_TEXT_UNDERLINE = 8,
    WPPDF_PS_TEXT_STRIKE = 16
};

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(TWPPDF_InitRec) == 37);
static_assert(offsetof(TWPPDF_InitRec, specialcolor) == 20);
static_assert(offsetof(TWPPDF_InitRec, thumbnails) == 32);
static_assert(offsetof(TWPPDF_InitRec, fontmul) == 33);

static_assert(offsetof(PDFCommandRecord, x) == 8);
static_assert(offsetof(PDFCommandRecord, y) == 12);
static_assert(offsetof(PDFCommandRecord, w) == 16);
static_assert(offsetof(PDFCommandRecord, h) == 20);
static_assert(offsetof(PDFCommandRecord, angle) == 24);
static_assert(offsetof(PDFCommandRecord, yres) == 28);
static_assert(offsetof(PDFCommandRecord, name) == 32);
static_assert(offsetof(PDFCommandRecord, bookmark) == 288);
static_assert(offsetof(PDFCommandRecord, relation) == 544);
static_assert(offsetof(PDFCommandRecord, reference) == 548);
static_assert(offsetof(PDFCommandRecord, captionkind) == 552);
static_assert(offsetof(PDFCommandRecord, wcaption) == 560);
static_assert(offsetof(PDFCommandRecord, data) == 568);
static_assert(offsetof(PDFCommandRecord, datalen) == 576);
static_assert(sizeof(PDFCommandRecord) == 584);

static_assert(offsetof(PDFImageRecord, id) == 16);
static_assert(offsetof(PDFImageRecord, handle) == 24);
static_assert(offsetof(PDFImageRecord, info) == 32);
static_assert(offsetof(PDFImageRecord, bits) == 40);
static_assert(offsetof(PDFImageRecord, data) == 48);
static_assert(offsetof(PDFImageRecord, datalen) == 56);
static_assert(offsetof(PDFImageRecord, kind) == 60);
static_assert(offsetof(PDFImageRecord, srcw) == 64);
static_assert(offsetof(PDFImageRecord, srch) == 68);
static_assert(sizeof(PDFImageRecord) == 72);

static_assert(offsetof(PDFAnnotationRecord, type) == 8);
static_assert(offsetof(PDFAnnotationRecord, params) == 16);
static_assert(offsetof(PDFAnnotationRecord, popup) == 24);
static_assert(offsetof(PDFAnnotationRecord, count) == 44);
static_assert(offsetof(PDFAnnotationRecord, points) == 48);

static_assert(offsetof(PDFEmbedRecord, name) == 16);
static_assert(offsetof(PDFEmbedRecord, data) == 24);
static_assert(offsetof(PDFEmbedRecord, datalen) == 32);
static_assert(offsetof(PDFEmbedRecord, description) == 40);
static_assert(offsetof(PDFEmbedRecord, type) == 48);
static_assert(offsetof(PDFEmbedRecord, moddate) == 56);
#endif

#endif
