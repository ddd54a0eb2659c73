#pragma once
// The RTF control words: one table for the whole process, built at the
// reader unit's start-up, with the value a word carries when no number
// follows it (or always), its kind and the action number its reader
// dispatches on. Lookups go through a hash index built once, with the
// hash and the length compared before the name, so a parse never sorts or
// scans the table. Words of up to eight letters, nearly all a document
// holds, are also found by their letters packed into one number, which a
// reader builds while it reads them.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace verbora {

// What a control word is.
enum TWPRTFTagAction : int32_t {
    wpTagChar = 1,           // ActionID is the character (UTF-16 code)
    wpTagDestination = 2,    // opens a destination in the current group
    wpTagCommand = 3,        // a command
    wpTagSectionCommand = 4, // a command that only changes the section
};

struct TWPRTFTagParams {
    QByteArray Name;          // lower case, without the backslash
    int32_t DefaultValue = 0; // value without a number (or always)
    bool UseDefaultValue = false;
    int32_t TagAction = 0;
    int32_t ActionID = 0;
    // What the reader may do with the word without its general dispatch
    // (kRTFWord...), set when the index is built.
    uint8_t ReaderFlags = 0;

    // The value handed on: the default when it is always used or when no
    // number followed the word, else the number.
    int32_t ValueFor(bool hasNumber, int32_t number) const {
        return (UseDefaultValue || !hasNumber) ? DefaultValue : number;
    }
};

// ReaderFlags: a command that changes only the character format (or a style
// being read), nothing of the group; a command whose result on the
// attribute index depends on the index, the word and its value alone.
inline constexpr uint8_t kRTFWordFormatOnly = 1;
inline constexpr uint8_t kRTFWordFormatStep = 2;

// Longest word name a reader collects; longer words are cut.
inline constexpr int kRTFMaxTagLength = 60;

// The global list of control words and its lookup index.
class TWPRTFTagList {
public:
    // Appends an entry; raises EWPException "RTF tag <name> is not
    // lowercase!" for a name with upper-case letters.
    void AddRTFTag(const char* Name, int32_t DefaultValue, bool UseDefaultValue, int32_t ActionID,
                   int32_t TagAction);
    // Sorts the entries (ordinal, case-sensitive) and builds the first-byte
    // buckets. Called once after the last AddRTFTag.
    void BuildIndex();

    // The entry of the word (already lower case), or nullptr. A word of
    // length 0 is never found.
    const TWPRTFTagParams* FindRTFTag(const char* Word, int Length) const {
        return FindRTFTag(Word, Length, HashName(Word, Length));
    }
    // The same with the word's hash, which a reader computes while it
    // collects the letters (HashStep from kHashStart, letter by letter).
    const TWPRTFTagParams* FindRTFTag(const char* Word, int Length, uint32_t Hash) const {
        if (Length <= 0 || FSlots.empty()) return nullptr;
        for (uint32_t at = Hash & FSlotMask;; at = (at + 1) & FSlotMask) {
            const Slot& s = FSlots[at];
            if (!s.Tag) return nullptr;
            if (s.Hash == Hash && s.Length == Length && SameName(s.Name, Word, Length))
                return s.Tag;
        }
    }
    static constexpr uint32_t kHashStart = 2166136261u; // FNV-1a
    static uint32_t HashStep(uint32_t h, uint8_t c) { return (h ^ c) * 16777619u; }
    static uint32_t HashName(const char* Word, int Length) {
        uint32_t h = kHashStart;
        for (int i = 0; i < Length; ++i)
            h = HashStep(h, uint8_t(Word[i]));
        return h;
    }

    // Words of 1 to 8 letters by their letters packed into one number, the
    // first letter in the lowest byte (ShortKey); nullptr when no word has
    // them.
    static constexpr int kShortKeyLetters = 8;
    static uint64_t ShortKeyStep(uint64_t key, int index, uint8_t c) {
        return key | (uint64_t(c) << (8 * index));
    }
    static uint64_t ShortKey(const char* Word, int Length) {
        uint64_t key = 0;
        for (int i = 0; i < Length && i < kShortKeyLetters; ++i)
            key = ShortKeyStep(key, i, uint8_t(Word[i]));
        return key;
    }
    const TWPRTFTagParams* FindShortRTFTag(uint64_t key) const {
        if (FShortSlots.empty()) return nullptr;
        for (uint32_t at = ShortSlotOf(key);; at = (at + 1) & FShortMask) {
            const ShortSlot& s = FShortSlots[at];
            if (s.Key == key) return s.Tag;
            if (!s.Tag) return nullptr;
        }
    }

    int Count() const { return int(FTags.size()); }
    // Entries in the order they were added.
    const TWPRTFTagParams& Item(int i) const { return *FTags[size_t(i)]; }
    // Entries in sorted order (after BuildIndex).
    const TWPRTFTagParams& Sorted(int i) const { return *FSorted[size_t(i)]; }

private:
    std::vector<std::unique_ptr<TWPRTFTagParams>> FTags;
    std::vector<const TWPRTFTagParams*> FSorted;
    // Open addressing over the names: per slot the name's hash and its
    // sorted position (-1: empty). A name that occurs twice is entered once,
    // at its first sorted position.
    struct Slot {
        uint32_t Hash = 0;
        int32_t Length = 0;
        const char* Name = nullptr;
        const TWPRTFTagParams* Tag = nullptr; // nullptr: empty
    };
    std::vector<Slot> FSlots;
    uint32_t FSlotMask = 0;
    // Open addressing over the packed letters of the short words. An empty
    // slot has key 0, which no word packs to.
    struct ShortSlot {
        uint64_t Key = 0;
        const TWPRTFTagParams* Tag = nullptr;
    };
    std::vector<ShortSlot> FShortSlots;
    uint32_t FShortMask = 0;
    int FShortShift = 64;
    uint32_t ShortSlotOf(uint64_t key) const {
        return uint32_t((key * 0x9E3779B97F4A7C15ull) >> FShortShift);
    }
    static bool SameName(const char* a, const char* b, int n) {
        for (int i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
};

// Builds the table once (a second call does nothing) and frees it.
void BuildRTFTagList();
void FreeRTFTagList();
// The table; nullptr before BuildRTFTagList.
const TWPRTFTagList* RTFTagList();
// Compares two names for sorting: ordinal and case-sensitive.
int CompareRTFTags(const QByteArray& a, const QByteArray& b);

// Whether a command changes only the character format (or a style being
// read) and nothing of the group, and whether its result on the attribute
// index depends on the index, the word and its value alone (in document
// text, with the font and colour tables as they are).
bool RTFCharFormatOnly(int32_t actionID);
bool RTFCharFormatStep(int32_t actionID);

// The reader's actions, the ActionID of every destination and command word.
// A destination word opens what its action names (ProcessRTFDestination), a
// command word runs its action (ProcessRTFCommand). Destinations and
// commands are numbered apart, so one number can stand for a destination and
// a command alike; each action is named after the first word that carries
// it, and the words sharing an action are listed beside it. Character words
// (wpTagChar) carry their character instead of an action.
// clang-format off
enum RTFAction : int32_t {
    // Destinations (wpTagDestination), opened by ProcessRTFDestination.
    rtfaPrintim = 2, // printim, rxe, tc, buptim, creatim, private1, revtim, ftncn, ftnsep, ftnsepc
    rtfaPict = 3,
    rtfaNonshppict = 4,
    rtfaVerbora = 5,
    rtfaShppict = 6,
    rtfaPicprop = 7,
    rtfaBlipuid = 8,
    rtfaField = 9, // field, formfield
    // Two numbers no word carries; a descendant that opens them keeps the
    // destination it is in.
    rtfaKeepDest10 = 10,
    rtfaKeepDest36 = 36,
    rtfaFldinst = 11, // fldinst, wpfldinst
    rtfaWpfldparam = 12,
    rtfaWpparname = 13,
    rtfaWptable = 14,
    rtfaWpcellname = 15,
    rtfaWpcellcom = 16,
    rtfaFldrslt = 17,
    rtfaFonttbl = 18,
    rtfaColortbl = 19,
    rtfaNesttableprops = 20,
    // title, subject, author, keywords, operator, doccomm, comment, manager, company, category
    // hlinkbase, staticval
    rtfaTitle = 21,
    rtfaInfo = 22, // info, userprops
    rtfaPropname = 23,
    rtfaWpbininfo = 24,
    rtfaWpbinname = 25,
    rtfaWpbindata = 26,
    rtfaFootnote = 27,
    rtfaBkmkstart = 30,
    rtfaBkmkend = 31,
    rtfaHeader = 32, // header, headerf, headerl, headerr, wpheader
    rtfaFooter = 33, // footer, footerf, footerl, footerr, wpfooter
    rtfaWpelementname = 34,
    rtfaStylesheet = 35,
    rtfaListtable = 37,
    rtfaList = 38,
    rtfaListname = 39,
    rtfaListlevel = 40,
    rtfaListoverridetable = 41,
    rtfaListoverride = 42,
    rtfaLeveltext = 43,
    rtfaListstylename = 44,
    rtfaLevelnumbers = 45,
    rtfaListtext = 46,
    rtfaPn = 47,
    rtfaPntxta = 48,
    rtfaPntxtb = 49,
    rtfaPntext = 50,
    rtfaWpmergepar = 52,
    rtfaWpbackbmp = 54,
    rtfaShpinst = 60,
    rtfaShprslt = 61,
    rtfaShptxt = 62,
    rtfaSn = 63,
    rtfaSv = 64,
    rtfaSp = 65,
    rtfaDo = 66,
    rtfaWpfldfrm = 67,
    rtfaGenerator = 70,
    rtfaFfname = 71,
    rtfaFfdeftext = 72,
    rtfaFfformat = 73,
    rtfaNonesttables = 74,
    rtfaWppicname = 75,
    rtfaWppicsource = 76,
    rtfaWpmergevar = 77,
    rtfaWpextradata = 78,
    rtfaWpobjdata = 79,
    rtfaWpparpic = 80,
    rtfaFalt = 81,
    rtfaPnseclvl = 533,

    // Commands (wpTagCommand, and the section words of wpTagSectionCommand
    // under the action of their document twin), run by ProcessRTFCommand.
    rtfaBin = 1,
    rtfaRed = 2,
    rtfaGreen = 3,
    rtfaBlue = 4,
    rtfaPlain = 5,
    rtfaB = 6,
    rtfaI = 7,
    rtfaUl = 8, // ul, ulnone
    // uld, uldash, uldashd, uldashdd, uldb, ulhwave, ulldash, ulth, ulthd, ulthdash, ulthdashd
    // ulthdashdd, ulthldash, ululdbwave, ulw, ulwave, ulcurly
    rtfaUld = 9,
    rtfaUlc = 10,
    rtfaF = 11,
    rtfaFcharset = 12,
    rtfaFs = 13,
    rtfaCf = 14,
    rtfaCb = 15, // cb, highlight, chcbpat
    rtfaShad = 16,
    rtfaWpprot = 17,
    rtfaV = 18,
    rtfaNosupersub = 19,
    rtfaSuper = 20,
    rtfaSub = 21,
    rtfaUp = 22,
    rtfaDn = 23,
    rtfaStrike = 24,
    rtfaStriked = 25,
    rtfaPard = 26,
    rtfaLi = 27, // li, lin
    rtfaRi = 28, // ri, rin
    rtfaFi = 29, // fi, fin
    rtfaQc = 30, // qc, ql, qr, qj
    // vertalt, vertalc, vertalb, vertalj, clvertalt, clvertalc, clvertalb, clvertalj
    rtfaVertalt = 31,
    rtfaSb = 32,
    rtfaSl = 33,
    rtfaSlmult = 34,
    rtfaSa = 35,
    rtfaKeep = 36,
    rtfaKeepn = 37, // keepn, wpkeepn
    rtfaWpparprot = 38, // wpparprot, wpmergestart, wpmergeend
    rtfaTqr = 39, // tqr, tqc, tqdec
    rtfaTldot = 40, // tldot, tlmdot, tlhyph, tlul, tlth, tleq, tlarrow
    rtfaTbxcolor = 41,
    rtfaTx = 42,
    rtfaTb = 43,
    rtfaEndash = 44, // endash, emdash, bullet
    rtfaChftn = 45, // chftn, ftnalt
    rtfaShading = 46,
    rtfaCbpat = 47,
    rtfaCfpat = 48,
    // bgbnil, bgbdiag, bgcross, bgdcross, bgdkbdiag, bgdkcross, bgdkdcross, bgdkfdiag, bgdkhor
    // bgdkvert, bgfdiag, bghoriz, bgvert
    rtfaBgbnil = 49,
    rtfaClshdng = 50,
    rtfaClcbpat = 51,
    rtfaClcfpat = 52,
    // clshdnil, clbgbdiag, clbgcross, clbgdcross, clbgdkbdiag, clbgdkcross, clbgdkdcross
    // clbgdkfdiag, clbgdkhor, clbgdkvert, clbgfdiag, clbghoriz, clbgvert
    rtfaClshdnil = 53,
    rtfaClshdngraw = 54,
    rtfaClcbpatraw = 55,
    rtfaClcfpatraw = 56,
    // clshdrawnil, rawclbgbdiag, rawclbgcross, rawclbgdcross, rawclbgdkbdiag, rawclbgdkcross
    // rawclbgdkdcross, rawclbgdkfdiag, rawclbgdkhor, rawclbgdkvert, rawclbgfdiag, rawclbghoriz
    // rawclbgvert
    rtfaClshdrawnil = 57,
    rtfaBox = 58,
    rtfaBrdrl = 59, // brdrl, brdrt, brdrr, brdrb, brdrbar
    rtfaTrbrdrl = 60, // trbrdrl, trbrdrt, trbrdrr, trbrdrb, trbrdrv, trbrdrh
    rtfaClbrdrl = 61, // clbrdrl, clbrdrt, clbrdrr, clbrdrb, cldglu, cldgll
    rtfaTsbrdrl = 62, // tsbrdrl, tsbrdrt, tsbrdrr, tsbrdrb, tsbrdrv, tsbrdrh, tsbrdrdgl, tsbrdrdgr
    // brdrs, brdrtbl, brdnil, brdrnone, brdrth, brdrsh, brdrdb, brdrdot, brdrdash, brdrhair
    // brdrinset, brdrdashsm, brdrdashd, brdrdashdd, brdroutset, brdrtriple, brdrtnthsg, brdrthtnsg
    // brdrtnthtnsg, brdrtnthmg, brdrthtnmg, brdrtnthtnmg, brdrtnthlg, brdrthtnlg, brdrtnthtnlg
    // brdrwavy, brdrwavydb, brdrdashdotstr, brdremboss, brdrengrave, brdrframe
    rtfaBrdrs = 63,
    rtfaBrdrw = 64,
    rtfaBrdrcf = 65,
    rtfaBrsp = 66,
    rtfaWpcellfrm = 67,
    rtfaWpmaxpar = 69,
    rtfaWpparnowwrap = 70, // wpparnowwrap, nowwrap
    rtfaWpformatted = 71,
    rtfaWpparid = 73,
    rtfaWpparhide = 74,
    rtfaWpreadonly = 75,
    rtfaWpparflg = 76,
    rtfaTblstart = 198,
    rtfaTblend = 199,
    rtfaRow = 200,
    rtfaCell = 201,
    rtfaIntbl = 202,
    rtfaNestrow = 203,
    rtfaNestcell = 204,
    rtfaItap = 205,
    rtfaTrowd = 206,
    rtfaTcelld = 207,
    rtfaIrow = 208,
    rtfaIrowband = 209,
    rtfaLastrow = 210,
    rtfaTrleft = 211,
    rtfaCellx = 212,
    rtfaClmgf = 213,
    rtfaClmrg = 214,
    rtfaClvmgf = 215,
    rtfaClvmrg = 216,
    rtfaTrftswidth = 217,
    rtfaTrwwidth = 218,
    rtfaTrgaph = 219,
    // tbllkborder, tbllkshading, tbllkfont, tbllkcolor, tbllkbestfit, tbllkhdrrows, tbllklastrow
    // tbllkhdrcols, tbllklastcol
    rtfaTbllkborder = 220,
    rtfaTrautofit = 221,
    rtfaTrhdr = 222, // trhdr, trhidden, trfooter, trkeep, trkeepfollow, taprtl, rtlrow, ltrrow
    rtfaTrql = 223, // trql, trqc, trqr
    rtfaTrrh = 224,
    rtfaTrpaddl = 225,
    rtfaTrpaddt = 226,
    rtfaTrpaddr = 227,
    rtfaTrpaddb = 228,
    rtfaTrpaddfl = 229,
    rtfaTrpaddft = 230,
    rtfaTrpaddfr = 231,
    rtfaTrpaddfb = 232,
    rtfaTrspdl = 233,
    rtfaTrspdt = 234,
    rtfaTrspdr = 235,
    rtfaTrspdb = 236,
    rtfaTrspdfl = 237,
    rtfaTrspdft = 238,
    rtfaTrspdfr = 239,
    rtfaTrspdfb = 240,
    rtfaClpadl = 241,
    rtfaClpadt = 242,
    rtfaClpadr = 243,
    rtfaClpadb = 244,
    rtfaClpadfl = 245,
    rtfaClpadft = 246,
    rtfaClpadfr = 247,
    rtfaClpadfb = 248,
    // wpclpadtl: the row's cell padding words name the sides as other
    // programs read them ("clpadt" the left, "clpadl" the top)
    rtfaWpclpadtl = 249,
    rtfaClwwidth = 250,
    rtfaClftswidth = 251,
    rtfaEmfblip = 252, // emfblip, bmpblip, wbmpfile, pngblip, jpegblip, macpict
    rtfaPmmetafile = 253,
    rtfaWmetafile = 254,
    rtfaPicbmp = 255,
    rtfaDibitmap = 256,
    rtfaWbitmap = 257,
    rtfaWbmbitspixel = 258, // wbmbitspixel, picbpp
    rtfaWbmplanes = 259,
    rtfaWbmwidthbytes = 260,
    rtfaPicw = 261,
    rtfaPich = 262,
    rtfaPicwgoal = 263, // picwgoal, wpobjw
    rtfaPichgoal = 264, // pichgoal, wpobjh
    rtfaPicscalex = 265,
    rtfaPicscaley = 266,
    rtfaPicscaled = 267,
    rtfaDefshp = 268,
    rtfaPiccropl = 269,
    rtfaPiccropr = 270,
    rtfaPiccropt = 271,
    rtfaPiccropb = 272,
    rtfaBliptag = 273, // bliptag, wpobjtag
    rtfaBlipupi = 274,
    rtfaPpar = 275, // ppar, ppag
    rtfaRelx = 276,
    rtfaRely = 277,
    rtfaPicwrap = 278,
    rtfaWpomode = 279,
    rtfaWpoframe = 280,
    rtfaWpfopen = 281,
    rtfaWpfclose = 282,
    rtfaWpiparam = 283,
    rtfaShpleft = 284,
    rtfaShptop = 285,
    rtfaShpright = 286,
    rtfaShpbottom = 287,
    rtfaShpfhdr = 288,
    rtfaShpbypage = 289,
    rtfaShpbypara = 290,
    rtfaShpwr = 291,
    rtfaShpwrk = 292,
    rtfaShpfblwtxt = 293,
    rtfaShpbxpage = 294, // shpbxpage, shpbxpara, shpbxcolumn
    rtfaPgnx = 295,
    rtfaPgny = 296,
    rtfaPgndec = 297, // pgndec, pgnucrm, pgnlcrm, pgnucltr, pgnlcltr, pgnrestart
    rtfaPaperw = 298, // paperw, pgwsxn
    rtfaPaperh = 299, // paperh, pghsxn
    rtfaMargl = 300, // margl, marglsxn
    rtfaMargr = 301, // margr, margrsxn
    rtfaMargt = 302, // margt, margtsxn
    rtfaMargb = 303, // margb, margbsxn
    rtfaFacingp = 304,
    rtfaLandscape = 305, // landscape, lndscpsxn
    rtfaDeftab = 306,
    rtfaWpspecialhf = 307,
    rtfaMargh = 308, // margh, headery
    rtfaMargf = 309, // margf, footery
    rtfaWpprheadfoot = 310,
    rtfaTitlepg = 311,
    rtfaMargmirror = 312, // margmirror, margmirsxn
    rtfaPgbrdrhead = 313, // pgbrdrhead, pgbrdrfoot, pgbrdrt, pgbrdrb, pgbrdrl, pgbrdrr
    rtfaBrdrart = 314,
    rtfaPgnstart = 315,
    rtfaPagebb = 316,
    rtfaPage = 317, // page, column
    rtfaPar = 318,
    rtfaSect = 319, // sect, sectd
    rtfaSbknone = 320, // sbknone, sbkcol, sbkpage, sbkeven, sbkodd
    rtfaRtlpar = 321, // rtlpar, ltrpar
    rtfaWpshppos = 322,
    rtfaSectionpg = 323,
    rtfaWpresoutl = 324,
    rtfaWprelx = 325,
    rtfaWpignpar = 326,
    rtfaWppage = 327,
    rtfaWpframeparam = 328,
    rtfaWpmodeparam = 329,
    rtfaWpshpflg = 330,
    rtfaPosrelh = 331,
    rtfaPosrelv = 332,
    rtfaShpbxignore = 333,
    rtfaShpbyignore = 334,
    rtfaWidctlpar = 335, // widctlpar, nowidctlpar
    rtfaShprotation = 336,
    rtfaShp = 337,
    rtfaWprender = 338,
    rtfaShpbxmargin = 339,
    rtfaShpbymargin = 340,
    rtfaCols = 341,
    rtfaColsx = 342,
    rtfaLinebetcol = 343,
    // The column \colw and \colsr go to, its width, the space to its right.
    rtfaColno = 344,
    rtfaColw = 345,
    rtfaColsr = 346,
    rtfaS = 500,
    rtfaCs = 501,
    rtfaDs = 503,
    rtfaFn = 504,
    rtfaAdditive = 505,
    rtfaSbasedon = 506,
    rtfaSnext = 507,
    rtfaShidden = 508,
    rtfaAutoupd = 510,
    rtfaListid = 512, // listid, levelid
    rtfaOutlinelevel = 513,
    rtfaListtemplateid = 514,
    rtfaListsimple = 515, // listsimple, listhybrid
    rtfaListrestarthdn = 516,
    rtfaListstyleid = 517,
    rtfaLevelstartat = 518,
    rtfaLevelnfc = 519, // levelnfc, levelnfcn
    rtfaLeveljc = 520, // leveljc, leveljcn
    rtfaLevelold = 521,
    rtfaLevelprev = 522,
    rtfaLevelprevspace = 523,
    rtfaLevelindent = 524,
    rtfaLevelspace = 525,
    rtfaLevelfollow = 526,
    rtfaLevellegal = 527,
    rtfaLevelnorestart = 528,
    rtfaLevelpicture = 529,
    rtfaListoverridecount = 530,
    rtfaLs = 531,
    rtfaIlvl = 532,
    rtfaPnlvl = 533, // pnlvl, pnlvlbody
    // pnlvlblt, pndec, pnucltr, pnlcltr, pnucrm, pnlcrm, pnord, pnordt, pncard, pncnum
    rtfaPnlvlblt = 534,
    rtfaPnindent = 535,
    rtfaPnf = 536,
    rtfaPnfs = 537,
    rtfaPnprev = 538, // pnprev, pnhang
    rtfaPnstart = 539,
    rtfaPnlvlcont = 540,
    rtfaProptype = 541,
    rtfaAnsicpg = 542,
    rtfaUc = 543,
    rtfaU = 544,
    rtfaDeff = 545,
    rtfaFfmaxlen = 546,
    rtfaFldedit = 547,
    rtfaInspnt = 548,
    rtfaInaut = 549,
    rtfaFldlock = 550,
    rtfaFfres = 551,    // ffres: a check box's state
    rtfaFfdefres = 552, // ffdefres: its default state
    rtfaWprtf = 553,
    rtfaWpfnnr = 554,
    rtfaWpnr = 557,
    rtfaWpsnr = 558,
    rtfaTblleft = 559,
    rtfaTblright = 560,
    rtfaToc = 568,
    rtfaExpndtw = 569,
    rtfaWplevel = 570,
    rtfaChdate = 571, // chdate, chdpl, chdpa, chtime, chpgn
    rtfaWpoutlinebreak = 573,
    rtfaCaps = 574,
    rtfaWpparsel = 575,
    rtfaWphzlino = 578,
    rtfaWphzlinc = 579,
    rtfaWphzlinw = 580,
    rtfaWphzline = 581,
    rtfaWphzlinetw = 582,
    rtfaLower = 583,
    rtfaScaps = 584,
    rtfaSdefault = 585,
    rtfaFnil = 590, // fnil, froman, fswiss, fmodern, fscript, fdecor, ftech, fbidi
    rtfaFet = 591,  // fet: the kinds of notes (1: endnotes only)
    rtfaEnddoc = 592, // enddoc (1), ftnbj, ftntj (0): footnotes at the document's end or on their page
    rtfaWidowctrl = 593, // widowctrl: the document is laid out with widow and orphan control
    rtfaFtnn = 594,  // ftnnar, ftnnruc, ftnnrlc, ftnnauc, ftnnalc: how footnotes are numbered
    rtfaAftnn = 595, // aftnnar, aftnnruc, aftnnrlc, aftnnauc, aftnnalc: how endnotes are numbered
};
// clang-format on

} // namespace verbora
