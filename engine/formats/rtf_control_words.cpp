/*
 * Turns a fixed table of RTF control words into one shared list in which a reader can look up what
 * a word means. BuildRTFTagList copies the rows of kTags into list entries through AddRTFTag, then
 * has BuildIndex sort the entries, fill two hash tables over them and mark the character-format
 * commands; only then is the list published in g_tags. FTags owns the entries, while the sorted
 * array and both tables hold plain pointers to them. So words must be added before BuildIndex
 * runs, and RTFTagList gives null before BuildRTFTagList and after FreeRTFTagList.
 */
#include "engine/formats/rtf_control_words.h"

#include "platform/wp_exception.h"

#include <algorithm>
#include <cstring>

namespace verbora {

namespace {

// One word of the built-in vocabulary. Action and number work together: many words share an action
// and differ only in their number, as ql, qc, qr and qj do with rtfaQc and 0, 1, 2 and 3. To add a
// word, add a row; for the index built below the order of the rows matters only when two rows have
// the same name, since the first one then wins.
struct TagRow {
    // Written without the backslash and in lower case, since AddRTFTag throws on a capital letter
    // and the whole list then stays unbuilt. The text is copied into the list entry, so the entry
    // does not point at the literal.
    const char* name;
    // Its meaning depends on the action. It can pick a variant, such as 16 for ulw among the
    // rtfaUld words; be a measure in twips, such as 12240 for paperw, which is 12240 / 1440 = 8.5
    // inches; or be a bit, as in the tbllk words, whose values run from 4 to 1024 in powers of two
    // and so can be combined in one number.
    int32_t defaultValue;
    // True in rows such as qr, where the number is part of what the word means: 2 tells it from
    // the other rtfaQc words. False in rows such as fs or li, whose number stands in the RTF text,
    // as in fs24 or li720, and in b, where b0 switches bold off.
    bool useDefault;
    // In wpTagCommand, wpTagDestination and wpTagSectionCommand rows one of the rtfa codes; in
    // wpTagChar rows the character itself, such as 9 for tab or 0x201C for ldblquote. It can
    // therefore be read only together with tagAction. Rows that agree in everything but the name
    // are synonyms, as li and lin, or doccomm and comment.
    int32_t actionID;
    // Tells the four kinds of word apart: character, destination, command and section command. The
    // kind also separates words that share an action: paperw and pgwsxn both carry rtfaPaperw and
    // 12240, and only this field shows that the second one is a section word.
    int32_t tagAction;
};

// Characters, destinations, commands and section words. The four quote
// words give the typographic quotes.
constexpr TagRow kTags[] = {
    {"tab", 0, false, 9, wpTagChar},
    {"wptab", 0, false, 9, wpTagChar},
    {"line", 0, false, 10, wpTagChar},
    {"ldblquote", 0, false, 0x201C, wpTagChar},
    {"rdblquote", 0, false, 0x201D, wpTagChar},
    {"lquote", 0, false, 0x2018, wpTagChar},
    {"rquote", 0, false, 0x2019, wpTagChar},
    {"enspace", 0, false, 160, wpTagChar},
    {"emspace", 0, false, 160, wpTagChar},
    {"printim", 0, false, rtfaPrintim, wpTagDestination},
    {"rxe", 0, false, rtfaPrintim, wpTagDestination},
    {"tc", 0, false, rtfaPrintim, wpTagDestination},
    {"buptim", 0, false, rtfaPrintim, wpTagDestination},
    {"creatim", 0, false, rtfaPrintim, wpTagDestination},
    {"private1", 0, false, rtfaPrintim, wpTagDestination},
    {"revtim", 0, false, rtfaPrintim, wpTagDestination},
    {"ftncn", 0, false, rtfaPrintim, wpTagDestination},
    {"falt", 0, false, rtfaFalt, wpTagDestination},
    {"ftnsep", 0, false, rtfaPrintim, wpTagDestination},
    {"ftnsepc", 0, false, rtfaPrintim, wpTagDestination},
    {"pict", 0, false, rtfaPict, wpTagDestination},
    {"nonshppict", 0, false, rtfaNonshppict, wpTagDestination},
    {"verbora", 0, false, rtfaVerbora, wpTagDestination},
    {"shppict", 0, false, rtfaShppict, wpTagDestination},
    {"picprop", 0, false, rtfaPicprop, wpTagDestination},
    {"blipuid", 0, false, rtfaBlipuid, wpTagDestination},
    {"field", 1, true, rtfaField, wpTagDestination},
    {"formfield", 2, true, rtfaField, wpTagDestination},
    {"fldinst", 0, false, rtfaFldinst, wpTagDestination},
    {"wpfldinst", 0, false, rtfaFldinst, wpTagDestination},
    {"wpfldparam", 0, false, rtfaWpfldparam, wpTagDestination},
    {"wpparname", 0, false, rtfaWpparname, wpTagDestination},
    {"wptable", 0, false, rtfaWptable, wpTagDestination},
    {"wpcellname", 0, false, rtfaWpcellname, wpTagDestination},
    {"wpcellcom", 0, false, rtfaWpcellcom, wpTagDestination},
    {"fldrslt", 0, false, rtfaFldrslt, wpTagDestination},
    {"fonttbl", 0, false, rtfaFonttbl, wpTagDestination},
    {"colortbl", 0, false, rtfaColortbl, wpTagDestination},
    {"nesttableprops", 0, false, rtfaNesttableprops, wpTagDestination},
    {"title", 0, true, rtfaTitle, wpTagDestination},
    {"subject", 1, true, rtfaTitle, wpTagDestination},
    {"author", 2, true, rtfaTitle, wpTagDestination},
    {"keywords", 3, true, rtfaTitle, wpTagDestination},
    {"operator", 4, true, rtfaTitle, wpTagDestination},
    {"doccomm", 5, true, rtfaTitle, wpTagDestination},
    {"comment", 5, true, rtfaTitle, wpTagDestination},
    {"manager", 7, true, rtfaTitle, wpTagDestination},
    {"company", 8, true, rtfaTitle, wpTagDestination},
    {"category", 9, true, rtfaTitle, wpTagDestination},
    {"hlinkbase", 10, true, rtfaTitle, wpTagDestination},
    {"staticval", 1000, true, rtfaTitle, wpTagDestination},
    {"info", 0, true, rtfaInfo, wpTagDestination},
    {"userprops", 1, true, rtfaInfo, wpTagDestination},
    {"propname", 0, false, rtfaPropname, wpTagDestination},
    {"wpbininfo", 0, false, rtfaWpbininfo, wpTagDestination},
    {"wpbinname", 0, false, rtfaWpbinname, wpTagDestination},
    {"wpbindata", 0, false, rtfaWpbindata, wpTagDestination},
    {"footnote", 0, false, rtfaFootnote, wpTagDestination},
    {"bkmkstart", 0, false, rtfaBkmkstart, wpTagDestination},
    {"bkmkend", 0, false, rtfaBkmkend, wpTagDestination},
    {"header", 0, true, rtfaHeader, wpTagDestination},
    {"headerf", 3, true, rtfaHeader, wpTagDestination},
    {"headerl", 2, true, rtfaHeader, wpTagDestination},
    {"headerr", 1, true, rtfaHeader, wpTagDestination},
    {"wpheader", 0, false, rtfaHeader, wpTagDestination},
    {"footer", 0, true, rtfaFooter, wpTagDestination},
    {"footerf", 3, true, rtfaFooter, wpTagDestination},
    {"footerl", 2, true, rtfaFooter, wpTagDestination},
    {"footerr", 1, true, rtfaFooter, wpTagDestination},
    {"wpfooter", 0, false, rtfaFooter, wpTagDestination},
    {"wpelementname", 0, false, rtfaWpelementname, wpTagDestination},
    {"stylesheet", 0, false, rtfaStylesheet, wpTagDestination},
    {"listtable", 0, false, rtfaListtable, wpTagDestination},
    {"list", 0, false, rtfaList, wpTagDestination},
    {"listname", 0, false, rtfaListname, wpTagDestination},
    {"listlevel", 0, false, rtfaListlevel, wpTagDestination},
    {"listoverridetable", 0, false, rtfaListoverridetable, wpTagDestination},
    {"listoverride", 0, false, rtfaListoverride, wpTagDestination},
    {"leveltext", 0, false, rtfaLeveltext, wpTagDestination},
    {"liststylename", 0, false, rtfaListstylename, wpTagDestination},
    {"levelnumbers", 0, false, rtfaLevelnumbers, wpTagDestination},
    {"listtext", 0, false, rtfaListtext, wpTagDestination},
    {"pn", 0, false, rtfaPn, wpTagDestination},
    {"pntxta", 0, false, rtfaPntxta, wpTagDestination},
    {"pntxtb", 0, false, rtfaPntxtb, wpTagDestination},
    {"pntext", 0, false, rtfaPntext, wpTagDestination},
    {"pnseclvl", 0, false, rtfaPnseclvl, wpTagDestination},
    {"wpmergepar", 0, false, rtfaWpmergepar, wpTagDestination},
    {"wpbackbmp", 0, false, rtfaWpbackbmp, wpTagDestination},
    {"wpparpic", 0, false, rtfaWpparpic, wpTagDestination},
    {"shpinst", 0, false, rtfaShpinst, wpTagDestination},
    {"shprslt", 0, false, rtfaShprslt, wpTagDestination},
    {"shptxt", 0, false, rtfaShptxt, wpTagDestination},
    {"sn", 0, false, rtfaSn, wpTagDestination},
    {"sv", 0, false, rtfaSv, wpTagDestination},
    {"sp", 0, false, rtfaSp, wpTagDestination},
    {"do", 0, false, rtfaDo, wpTagDestination},
    {"wpfldfrm", 0, false, rtfaWpfldfrm, wpTagDestination},
    {"generator", 0, false, rtfaGenerator, wpTagDestination},
    {"ffname", 0, false, rtfaFfname, wpTagDestination},
    {"ffdeftext", 0, false, rtfaFfdeftext, wpTagDestination},
    {"ffformat", 0, false, rtfaFfformat, wpTagDestination},
    {"nonesttables", 0, false, rtfaNonesttables, wpTagDestination},
    {"wppicname", 0, false, rtfaWppicname, wpTagDestination},
    {"wppicsource", 0, false, rtfaWppicsource, wpTagDestination},
    {"wpmergevar", 0, false, rtfaWpmergevar, wpTagDestination},
    {"wpextradata", 0, false, rtfaWpextradata, wpTagDestination},
    {"wpobjdata", 0, false, rtfaWpobjdata, wpTagDestination},
    {"bin", 0, false, rtfaBin, wpTagCommand},
    {"red", 0, false, rtfaRed, wpTagCommand},
    {"green", 0, false, rtfaGreen, wpTagCommand},
    {"blue", 0, false, rtfaBlue, wpTagCommand},
    {"plain", 0, false, rtfaPlain, wpTagCommand},
    {"b", 1, false, rtfaB, wpTagCommand},
    {"i", 1, false, rtfaI, wpTagCommand},
    {"ul", 1, false, rtfaUl, wpTagCommand},
    {"ulnone", 0, true, rtfaUl, wpTagCommand},
    {"uld", 2, true, rtfaUld, wpTagCommand},
    {"uldash", 3, true, rtfaUld, wpTagCommand},
    {"uldashd", 4, true, rtfaUld, wpTagCommand},
    {"uldashdd", 5, true, rtfaUld, wpTagCommand},
    {"uldb", 6, true, rtfaUld, wpTagCommand},
    {"ulhwave", 7, true, rtfaUld, wpTagCommand},
    {"ulldash", 8, true, rtfaUld, wpTagCommand},
    {"ulth", 9, true, rtfaUld, wpTagCommand},
    {"ulthd", 10, true, rtfaUld, wpTagCommand},
    {"ulthdash", 11, true, rtfaUld, wpTagCommand},
    {"ulthdashd", 12, true, rtfaUld, wpTagCommand},
    {"ulthdashdd", 13, true, rtfaUld, wpTagCommand},
    {"ulthldash", 14, true, rtfaUld, wpTagCommand},
    {"ululdbwave", 15, true, rtfaUld, wpTagCommand},
    {"ulw", 16, true, rtfaUld, wpTagCommand},
    {"ulwave", 17, true, rtfaUld, wpTagCommand},
    {"ulcurly", 18, true, rtfaUld, wpTagCommand},
    {"ulc", 0, false, rtfaUlc, wpTagCommand},
    {"f", 0, false, rtfaF, wpTagCommand},
    {"fcharset", 0, false, rtfaFcharset, wpTagCommand},
    {"fs", 100, false, rtfaFs, wpTagCommand},
    {"cf", 0, false, rtfaCf, wpTagCommand},
    {"cb", 0, false, rtfaCb, wpTagCommand},
    {"highlight", 0, false, rtfaCb, wpTagCommand},
    // The character shading colour other programs write for a background.
    {"chcbpat", 0, false, rtfaCb, wpTagCommand},
    // The family class of a font-table entry, as the Windows family codes:
    // a font the machine lacks is drawn from a face of its class.
    {"fnil", 0, true, rtfaFnil, wpTagCommand},
    {"froman", 0x10, true, rtfaFnil, wpTagCommand},
    {"fswiss", 0x20, true, rtfaFnil, wpTagCommand},
    {"fmodern", 0x30, true, rtfaFnil, wpTagCommand},
    {"fscript", 0x40, true, rtfaFnil, wpTagCommand},
    {"fdecor", 0x50, true, rtfaFnil, wpTagCommand},
    {"ftech", 0, true, rtfaFnil, wpTagCommand},
    {"fbidi", 0, true, rtfaFnil, wpTagCommand},
    {"shad", 1, false, rtfaShad, wpTagCommand},
    {"wpprot", 1, false, rtfaWpprot, wpTagCommand},
    {"v", 1, false, rtfaV, wpTagCommand},
    {"nosupersub", 1, false, rtfaNosupersub, wpTagCommand},
    {"super", 1, false, rtfaSuper, wpTagCommand},
    {"sub", 1, false, rtfaSub, wpTagCommand},
    {"up", 6, false, rtfaUp, wpTagCommand},
    {"dn", 6, false, rtfaDn, wpTagCommand},
    {"strike", 1, false, rtfaStrike, wpTagCommand},
    {"striked", 1, false, rtfaStriked, wpTagCommand},
    {"caps", 1, false, rtfaCaps, wpTagCommand},
    {"lower", 1, false, rtfaLower, wpTagCommand},
    {"scaps", 1, false, rtfaScaps, wpTagCommand},
    {"expndtw", 0, false, rtfaExpndtw, wpTagCommand},
    {"pard", 0, true, rtfaPard, wpTagCommand},
    {"li", 0, false, rtfaLi, wpTagCommand},
    {"lin", 0, false, rtfaLi, wpTagCommand},
    {"ri", 0, false, rtfaRi, wpTagCommand},
    {"rin", 0, false, rtfaRi, wpTagCommand},
    {"fi", 0, false, rtfaFi, wpTagCommand},
    {"fin", 0, false, rtfaFi, wpTagCommand},
    {"qc", 1, true, rtfaQc, wpTagCommand},
    {"ql", 0, true, rtfaQc, wpTagCommand},
    {"qr", 2, true, rtfaQc, wpTagCommand},
    {"qj", 3, true, rtfaQc, wpTagCommand},
    {"vertalt", 0, true, rtfaVertalt, wpTagCommand},
    {"vertalc", 1, true, rtfaVertalt, wpTagCommand},
    {"vertalb", 2, true, rtfaVertalt, wpTagCommand},
    {"vertalj", 3, true, rtfaVertalt, wpTagCommand},
    {"clvertalt", 0, true, rtfaVertalt, wpTagCommand},
    {"clvertalc", 1, true, rtfaVertalt, wpTagCommand},
    {"clvertalb", 2, true, rtfaVertalt, wpTagCommand},
    {"clvertalj", 3, true, rtfaVertalt, wpTagCommand},
    {"sb", 0, false, rtfaSb, wpTagCommand},
    {"sl", 0, false, rtfaSl, wpTagCommand},
    {"slmult", 0, false, rtfaSlmult, wpTagCommand},
    {"sa", 0, false, rtfaSa, wpTagCommand},
    {"keep", 1, true, rtfaKeep, wpTagCommand},
    {"keepn", 0, true, rtfaKeepn, wpTagCommand},
    {"wpkeepn", 1, true, rtfaKeepn, wpTagCommand},
    {"wpparprot", 2, true, rtfaWpparprot, wpTagCommand},
    {"wpmergestart", 3, true, rtfaWpparprot, wpTagCommand},
    {"wpmergeend", 4, true, rtfaWpparprot, wpTagCommand},
    {"tqr", 1, true, rtfaTqr, wpTagCommand},
    {"tqc", 2, true, rtfaTqr, wpTagCommand},
    {"tqdec", 3, true, rtfaTqr, wpTagCommand},
    {"tldot", 1, true, rtfaTldot, wpTagCommand},
    {"tlmdot", 2, true, rtfaTldot, wpTagCommand},
    {"tlhyph", 3, true, rtfaTldot, wpTagCommand},
    {"tlul", 4, true, rtfaTldot, wpTagCommand},
    {"tlth", 5, true, rtfaTldot, wpTagCommand},
    {"tleq", 6, true, rtfaTldot, wpTagCommand},
    {"tlarrow", 7, true, rtfaTldot, wpTagCommand},
    {"tbxcolor", 0, false, rtfaTbxcolor, wpTagCommand},
    {"tx", 0, false, rtfaTx, wpTagCommand},
    {"tb", 0, false, rtfaTb, wpTagCommand},
    {"endash", 1, true, rtfaEndash, wpTagCommand},
    {"emdash", 2, true, rtfaEndash, wpTagCommand},
    {"bullet", 3, true, rtfaEndash, wpTagCommand},
    {"chftn", 0, false, rtfaChftn, wpTagCommand},
    {"ftnalt", 1, true, rtfaChftn, wpTagCommand},
    {"fet", 0, false, rtfaFet, wpTagCommand},
    {"enddoc", 1, true, rtfaEnddoc, wpTagCommand},
    {"ftnbj", 0, true, rtfaEnddoc, wpTagCommand},
    {"ftntj", 0, true, rtfaEnddoc, wpTagCommand},
    // The numbering of notes; the values are those of TWPNoteNumbering.
    {"ftnnar", 1, true, rtfaFtnn, wpTagCommand},
    {"ftnnruc", 2, true, rtfaFtnn, wpTagCommand},
    {"ftnnrlc", 3, true, rtfaFtnn, wpTagCommand},
    {"ftnnauc", 4, true, rtfaFtnn, wpTagCommand},
    {"ftnnalc", 5, true, rtfaFtnn, wpTagCommand},
    {"aftnnar", 1, true, rtfaAftnn, wpTagCommand},
    {"aftnnruc", 2, true, rtfaAftnn, wpTagCommand},
    {"aftnnrlc", 3, true, rtfaAftnn, wpTagCommand},
    {"aftnnauc", 4, true, rtfaAftnn, wpTagCommand},
    {"aftnnalc", 5, true, rtfaAftnn, wpTagCommand},
    {"shading", 0, false, rtfaShading, wpTagCommand},
    {"cbpat", 0, false, rtfaCbpat, wpTagCommand},
    {"cfpat", 0, false, rtfaCfpat, wpTagCommand},
    {"bgbnil", -1, true, rtfaBgbnil, wpTagCommand},
    {"bgbdiag", 3, true, rtfaBgbnil, wpTagCommand},
    {"bgcross", 4, true, rtfaBgbnil, wpTagCommand},
    {"bgdcross", 5, true, rtfaBgbnil, wpTagCommand},
    {"bgdkbdiag", 6, true, rtfaBgbnil, wpTagCommand},
    {"bgdkcross", 7, true, rtfaBgbnil, wpTagCommand},
    {"bgdkdcross", 8, true, rtfaBgbnil, wpTagCommand},
    {"bgdkfdiag", 9, true, rtfaBgbnil, wpTagCommand},
    {"bgdkhor", 10, true, rtfaBgbnil, wpTagCommand},
    {"bgdkvert", 11, true, rtfaBgbnil, wpTagCommand},
    {"bgfdiag", 12, true, rtfaBgbnil, wpTagCommand},
    {"bghoriz", 13, true, rtfaBgbnil, wpTagCommand},
    {"bgvert", 14, true, rtfaBgbnil, wpTagCommand},
    {"clshdng", 0, false, rtfaClshdng, wpTagCommand},
    {"clcbpat", 0, false, rtfaClcbpat, wpTagCommand},
    {"clcfpat", 0, false, rtfaClcfpat, wpTagCommand},
    {"clshdnil", -1, true, rtfaClshdnil, wpTagCommand},
    {"clbgbdiag", 3, true, rtfaClshdnil, wpTagCommand},
    {"clbgcross", 4, true, rtfaClshdnil, wpTagCommand},
    {"clbgdcross", 5, true, rtfaClshdnil, wpTagCommand},
    {"clbgdkbdiag", 6, true, rtfaClshdnil, wpTagCommand},
    {"clbgdkcross", 7, true, rtfaClshdnil, wpTagCommand},
    {"clbgdkdcross", 8, true, rtfaClshdnil, wpTagCommand},
    {"clbgdkfdiag", 9, true, rtfaClshdnil, wpTagCommand},
    {"clbgdkhor", 10, true, rtfaClshdnil, wpTagCommand},
    {"clbgdkvert", 11, true, rtfaClshdnil, wpTagCommand},
    {"clbgfdiag", 12, true, rtfaClshdnil, wpTagCommand},
    {"clbghoriz", 13, true, rtfaClshdnil, wpTagCommand},
    {"clbgvert", 14, true, rtfaClshdnil, wpTagCommand},
    {"clshdngraw", 0, false, rtfaClshdngraw, wpTagCommand},
    {"clcbpatraw", 0, false, rtfaClcbpatraw, wpTagCommand},
    {"clcfpatraw", 0, false, rtfaClcfpatraw, wpTagCommand},
    {"clshdrawnil", -1, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgbdiag", 3, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgcross", 4, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgdcross", 5, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgdkbdiag", 6, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgdkcross", 7, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgdkdcross", 8, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgdkfdiag", 9, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgdkhor", 10, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgdkvert", 11, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgfdiag", 12, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbghoriz", 13, true, rtfaClshdrawnil, wpTagCommand},
    {"rawclbgvert", 14, true, rtfaClshdrawnil, wpTagCommand},
    {"box", 0, false, rtfaBox, wpTagCommand},
    {"brdrl", 0, true, rtfaBrdrl, wpTagCommand},
    {"brdrt", 1, true, rtfaBrdrl, wpTagCommand},
    {"brdrr", 2, true, rtfaBrdrl, wpTagCommand},
    {"brdrb", 3, true, rtfaBrdrl, wpTagCommand},
    {"brdrbar", 8, true, rtfaBrdrl, wpTagCommand},
    {"trbrdrl", 0, true, rtfaTrbrdrl, wpTagCommand},
    {"trbrdrt", 1, true, rtfaTrbrdrl, wpTagCommand},
    {"trbrdrr", 2, true, rtfaTrbrdrl, wpTagCommand},
    {"trbrdrb", 3, true, rtfaTrbrdrl, wpTagCommand},
    {"trbrdrv", 4, true, rtfaTrbrdrl, wpTagCommand},
    {"trbrdrh", 5, true, rtfaTrbrdrl, wpTagCommand},
    {"clbrdrl", 0, true, rtfaClbrdrl, wpTagCommand},
    {"clbrdrt", 1, true, rtfaClbrdrl, wpTagCommand},
    {"clbrdrr", 2, true, rtfaClbrdrl, wpTagCommand},
    {"clbrdrb", 3, true, rtfaClbrdrl, wpTagCommand},
    {"cldglu", 6, true, rtfaClbrdrl, wpTagCommand},
    {"cldgll", 7, true, rtfaClbrdrl, wpTagCommand},
    {"tsbrdrl", 0, true, rtfaTsbrdrl, wpTagCommand},
    {"tsbrdrt", 1, true, rtfaTsbrdrl, wpTagCommand},
    {"tsbrdrr", 2, true, rtfaTsbrdrl, wpTagCommand},
    {"tsbrdrb", 3, true, rtfaTsbrdrl, wpTagCommand},
    {"tsbrdrv", 4, true, rtfaTsbrdrl, wpTagCommand},
    {"tsbrdrh", 5, true, rtfaTsbrdrl, wpTagCommand},
    {"tsbrdrdgl", 6, true, rtfaTsbrdrl, wpTagCommand},
    {"tsbrdrdgr", 7, true, rtfaTsbrdrl, wpTagCommand},
    {"brdrs", 0, true, rtfaBrdrs, wpTagCommand},
    {"brdrtbl", 1, true, rtfaBrdrs, wpTagCommand},
    {"brdnil", 1, true, rtfaBrdrs, wpTagCommand},
    {"brdrnone", 1, true, rtfaBrdrs, wpTagCommand},
    {"brdrth", 2, true, rtfaBrdrs, wpTagCommand},
    {"brdrsh", 3, true, rtfaBrdrs, wpTagCommand},
    {"brdrdb", 4, true, rtfaBrdrs, wpTagCommand},
    {"brdrdot", 5, true, rtfaBrdrs, wpTagCommand},
    {"brdrdash", 6, true, rtfaBrdrs, wpTagCommand},
    {"brdrhair", 7, true, rtfaBrdrs, wpTagCommand},
    {"brdrinset", 8, true, rtfaBrdrs, wpTagCommand},
    {"brdrdashsm", 9, true, rtfaBrdrs, wpTagCommand},
    {"brdrdashd", 10, true, rtfaBrdrs, wpTagCommand},
    {"brdrdashdd", 11, true, rtfaBrdrs, wpTagCommand},
    {"brdroutset", 12, true, rtfaBrdrs, wpTagCommand},
    {"brdrtriple", 13, true, rtfaBrdrs, wpTagCommand},
    {"brdrtnthsg", 14, true, rtfaBrdrs, wpTagCommand},
    {"brdrthtnsg", 15, true, rtfaBrdrs, wpTagCommand},
    {"brdrtnthtnsg", 16, true, rtfaBrdrs, wpTagCommand},
    {"brdrtnthmg", 17, true, rtfaBrdrs, wpTagCommand},
    {"brdrthtnmg", 18, true, rtfaBrdrs, wpTagCommand},
    {"brdrtnthtnmg", 19, true, rtfaBrdrs, wpTagCommand},
    {"brdrtnthlg", 20, true, rtfaBrdrs, wpTagCommand},
    {"brdrthtnlg", 21, true, rtfaBrdrs, wpTagCommand},
    {"brdrtnthtnlg", 22, true, rtfaBrdrs, wpTagCommand},
    {"brdrwavy", 23, true, rtfaBrdrs, wpTagCommand},
    {"brdrwavydb", 24, true, rtfaBrdrs, wpTagCommand},
    {"brdrdashdotstr", 25, true, rtfaBrdrs, wpTagCommand},
    {"brdremboss", 26, true, rtfaBrdrs, wpTagCommand},
    {"brdrengrave", 27, true, rtfaBrdrs, wpTagCommand},
    {"brdrframe", 28, true, rtfaBrdrs, wpTagCommand},
    {"brdrw", 0, false, rtfaBrdrw, wpTagCommand},
    {"brdrcf", 0, false, rtfaBrdrcf, wpTagCommand},
    {"brsp", 0, false, rtfaBrsp, wpTagCommand},
    {"wpcellfrm", 0, false, rtfaWpcellfrm, wpTagCommand},
    {"wpmaxpar", 0, false, rtfaWpmaxpar, wpTagCommand},
    {"wpparnowwrap", 1, true, rtfaWpparnowwrap, wpTagCommand},
    {"nowwrap", 1, true, rtfaWpparnowwrap, wpTagCommand},
    {"wpformatted", 0, false, rtfaWpformatted, wpTagCommand},
    {"wpparid", 0, false, rtfaWpparid, wpTagCommand},
    {"wpparhide", 1, true, rtfaWpparhide, wpTagCommand},
    {"wpreadonly", 1, true, rtfaWpreadonly, wpTagCommand},
    {"wpparflg", 0, false, rtfaWpparflg, wpTagCommand},
    {"par", 0, false, rtfaPar, wpTagCommand},
    {"pagebb", 0, false, rtfaPagebb, wpTagCommand},
    {"page", 0, false, rtfaPage, wpTagCommand},
    {"column", 10, true, rtfaPage, wpTagCommand},
    {"wpignpar", 0, false, rtfaWpignpar, wpTagCommand},
    {"wppage", 0, false, rtfaWppage, wpTagCommand},
    {"rtlpar", 1, true, rtfaRtlpar, wpTagCommand},
    {"ltrpar", 0, true, rtfaRtlpar, wpTagCommand},
    {"widctlpar", 1, true, rtfaWidctlpar, wpTagCommand},
    {"nowidctlpar", 2, true, rtfaWidctlpar, wpTagCommand},
    {"toc", 0, false, rtfaToc, wpTagCommand},
    {"wphzlino", 0, false, rtfaWphzlino, wpTagCommand},
    {"wphzlinc", 0, false, rtfaWphzlinc, wpTagCommand},
    {"wphzlinw", 0, false, rtfaWphzlinw, wpTagCommand},
    {"wphzline", 0, false, rtfaWphzline, wpTagCommand},
    {"wphzlinetw", 0, false, rtfaWphzlinetw, wpTagCommand},
    {"chdate", 1, true, rtfaChdate, wpTagCommand},
    {"chdpl", 2, true, rtfaChdate, wpTagCommand},
    {"chdpa", 3, true, rtfaChdate, wpTagCommand},
    {"chtime", 4, true, rtfaChdate, wpTagCommand},
    {"chpgn", 5, true, rtfaChdate, wpTagCommand},
    {"pgnx", 0, false, rtfaPgnx, wpTagCommand},
    {"pgny", 0, false, rtfaPgny, wpTagCommand},
    {"pgndec", 1, true, rtfaPgndec, wpTagCommand},
    {"pgnucrm", 2, true, rtfaPgndec, wpTagCommand},
    {"pgnlcrm", 3, true, rtfaPgndec, wpTagCommand},
    {"pgnucltr", 4, true, rtfaPgndec, wpTagCommand},
    {"pgnlcltr", 5, true, rtfaPgndec, wpTagCommand},
    {"pgnrestart", 6, true, rtfaPgndec, wpTagCommand},
    {"paperw", 12240, false, rtfaPaperw, wpTagCommand},
    {"paperh", 15840, false, rtfaPaperh, wpTagCommand},
    {"margl", 1800, false, rtfaMargl, wpTagCommand},
    {"margr", 1800, false, rtfaMargr, wpTagCommand},
    {"margt", 1440, false, rtfaMargt, wpTagCommand},
    {"margb", 1440, false, rtfaMargb, wpTagCommand},
    {"facingp", 1, true, rtfaFacingp, wpTagCommand},
    {"landscape", 1, true, rtfaLandscape, wpTagCommand},
    {"deftab", 720, false, rtfaDeftab, wpTagCommand},
    {"wpspecialhf", 0, false, rtfaWpspecialhf, wpTagCommand},
    {"margh", 254, false, rtfaMargh, wpTagCommand},
    {"headery", 254, false, rtfaMargh, wpTagCommand},
    {"margf", 254, false, rtfaMargf, wpTagCommand},
    {"footery", 254, false, rtfaMargf, wpTagCommand},
    {"wpprheadfoot", 0, false, rtfaWpprheadfoot, wpTagCommand},
    {"widowctrl", 1, true, rtfaWidowctrl, wpTagCommand},
    {"titlepg", 1, true, rtfaTitlepg, wpTagCommand},
    {"margmirror", 1, true, rtfaMargmirror, wpTagCommand},
    {"pgbrdrhead", 1, false, rtfaPgbrdrhead, wpTagCommand},
    {"pgbrdrfoot", 2, false, rtfaPgbrdrhead, wpTagCommand},
    {"pgbrdrt", 3, false, rtfaPgbrdrhead, wpTagCommand},
    {"pgbrdrb", 4, false, rtfaPgbrdrhead, wpTagCommand},
    {"pgbrdrl", 5, false, rtfaPgbrdrhead, wpTagCommand},
    {"pgbrdrr", 6, false, rtfaPgbrdrhead, wpTagCommand},
    {"brdrart", 0, true, rtfaBrdrart, wpTagCommand},
    {"pgnstart", 1, false, rtfaPgnstart, wpTagCommand},
    {"sect", 0, true, rtfaSect, wpTagCommand},
    {"sectd", 1, true, rtfaSect, wpTagCommand},
    {"sbknone", 3, true, rtfaSbknone, wpTagCommand},
    {"sbkcol", 4, true, rtfaSbknone, wpTagCommand},
    {"sbkpage", 0, true, rtfaSbknone, wpTagCommand},
    {"sbkeven", 1, true, rtfaSbknone, wpTagCommand},
    {"sbkodd", 2, true, rtfaSbknone, wpTagCommand},
    {"sectionpg", 1, true, rtfaSectionpg, wpTagCommand},
    {"wpresoutl", 1, true, rtfaWpresoutl, wpTagCommand},
    {"proptype", 0, false, rtfaProptype, wpTagCommand},
    {"ansicpg", 1252, false, rtfaAnsicpg, wpTagCommand},
    {"uc", 2, false, rtfaUc, wpTagCommand},
    {"u", 0, false, rtfaU, wpTagCommand},
    {"deff", 0, false, rtfaDeff, wpTagCommand},
    {"ffmaxlen", 0, false, rtfaFfmaxlen, wpTagCommand},
    {"ffres", 0, false, rtfaFfres, wpTagCommand},
    {"ffdefres", 0, false, rtfaFfdefres, wpTagCommand},
    {"fldedit", 0, false, rtfaFldedit, wpTagCommand},
    {"fldlock", 0, false, rtfaFldlock, wpTagCommand},
    {"inspnt", 0, false, rtfaInspnt, wpTagCommand},
    {"inaut", 1, false, rtfaInaut, wpTagCommand},
    {"wprtf", 1, false, rtfaWprtf, wpTagCommand},
    {"wpfnnr", 0, false, rtfaWpfnnr, wpTagCommand},
    {"wpnr", 0, false, rtfaWpnr, wpTagCommand},
    {"wpsnr", 0, false, rtfaWpsnr, wpTagCommand},
    {"wplevel", 0, false, rtfaWplevel, wpTagCommand},
    {"wpoutlinebreak", 1, true, rtfaWpoutlinebreak, wpTagCommand},
    {"wpparsel", 0, false, rtfaWpparsel, wpTagCommand},
    {"tblstart", 0, false, rtfaTblstart, wpTagCommand},
    {"tblend", 0, false, rtfaTblend, wpTagCommand},
    {"row", 0, false, rtfaRow, wpTagCommand},
    {"cell", 0, false, rtfaCell, wpTagCommand},
    {"intbl", 0, false, rtfaIntbl, wpTagCommand},
    {"nestrow", 0, false, rtfaNestrow, wpTagCommand},
    {"nestcell", 0, false, rtfaNestcell, wpTagCommand},
    {"itap", 0, false, rtfaItap, wpTagCommand},
    {"trowd", 0, false, rtfaTrowd, wpTagCommand},
    {"tcelld", 0, false, rtfaTcelld, wpTagCommand},
    {"irow", 0, false, rtfaIrow, wpTagCommand},
    {"irowband", 0, false, rtfaIrowband, wpTagCommand},
    {"lastrow", 0, false, rtfaLastrow, wpTagCommand},
    {"trleft", 0, false, rtfaTrleft, wpTagCommand},
    {"cellx", 0, false, rtfaCellx, wpTagCommand},
    {"clmgf", 0, false, rtfaClmgf, wpTagCommand},
    {"clmrg", 0, false, rtfaClmrg, wpTagCommand},
    {"clvmgf", 0, false, rtfaClvmgf, wpTagCommand},
    {"clvmrg", 0, false, rtfaClvmrg, wpTagCommand},
    {"trftswidth", 0, false, rtfaTrftswidth, wpTagCommand},
    {"trwwidth", 0, false, rtfaTrwwidth, wpTagCommand},
    {"trgaph", 0, false, rtfaTrgaph, wpTagCommand},
    {"tbllkborder", 4, true, rtfaTbllkborder, wpTagCommand},
    {"tbllkshading", 8, true, rtfaTbllkborder, wpTagCommand},
    {"tbllkfont", 16, true, rtfaTbllkborder, wpTagCommand},
    {"tbllkcolor", 32, true, rtfaTbllkborder, wpTagCommand},
    {"tbllkbestfit", 64, true, rtfaTbllkborder, wpTagCommand},
    {"tbllkhdrrows", 128, true, rtfaTbllkborder, wpTagCommand},
    {"tbllklastrow", 256, true, rtfaTbllkborder, wpTagCommand},
    {"tbllkhdrcols", 512, true, rtfaTbllkborder, wpTagCommand},
    {"tbllklastcol", 1024, true, rtfaTbllkborder, wpTagCommand},
    {"trautofit", 0, false, rtfaTrautofit, wpTagCommand},
    {"trhdr", 1, true, rtfaTrhdr, wpTagCommand},
    {"trhidden", 2048, true, rtfaTrhdr, wpTagCommand},
    {"trfooter", 2, true, rtfaTrhdr, wpTagCommand},
    {"trkeep", 4, true, rtfaTrhdr, wpTagCommand},
    {"trkeepfollow", 8, true, rtfaTrhdr, wpTagCommand},
    {"taprtl", 32, true, rtfaTrhdr, wpTagCommand},
    {"rtlrow", 32, true, rtfaTrhdr, wpTagCommand},
    {"ltrrow", 1000, true, rtfaTrhdr, wpTagCommand},
    {"trql", 0, true, rtfaTrql, wpTagCommand},
    {"trqc", 1, true, rtfaTrql, wpTagCommand},
    {"trqr", 2, true, rtfaTrql, wpTagCommand},
    {"trrh", 0, false, rtfaTrrh, wpTagCommand},
    {"trpaddl", 0, false, rtfaTrpaddl, wpTagCommand},
    {"trpaddt", 0, false, rtfaTrpaddt, wpTagCommand},
    {"trpaddr", 0, false, rtfaTrpaddr, wpTagCommand},
    {"trpaddb", 0, false, rtfaTrpaddb, wpTagCommand},
    {"trpaddfl", 0, false, rtfaTrpaddfl, wpTagCommand},
    {"trpaddft", 0, false, rtfaTrpaddft, wpTagCommand},
    {"trpaddfr", 0, false, rtfaTrpaddfr, wpTagCommand},
    {"trpaddfb", 0, false, rtfaTrpaddfb, wpTagCommand},
    {"trspdl", 0, false, rtfaTrspdl, wpTagCommand},
    {"trspdt", 0, false, rtfaTrspdt, wpTagCommand},
    {"trspdr", 0, false, rtfaTrspdr, wpTagCommand},
    {"trspdb", 0, false, rtfaTrspdb, wpTagCommand},
    {"trspdfl", 0, false, rtfaTrspdfl, wpTagCommand},
    {"trspdft", 0, false, rtfaTrspdft, wpTagCommand},
    {"trspdfr", 0, false, rtfaTrspdfr, wpTagCommand},
    {"trspdfb", 0, false, rtfaTrspdfb, wpTagCommand},
    {"clpadl", 0, false, rtfaClpadl, wpTagCommand},
    {"wpclpadtl", 1, true, rtfaWpclpadtl, wpTagCommand},
    {"clpadt", 0, false, rtfaClpadt, wpTagCommand},
    {"clpadr", 0, false, rtfaClpadr, wpTagCommand},
    {"clpadb", 0, false, rtfaClpadb, wpTagCommand},
    {"clpadfl", 0, false, rtfaClpadfl, wpTagCommand},
    {"clpadft", 0, false, rtfaClpadft, wpTagCommand},
    {"clpadfr", 0, false, rtfaClpadfr, wpTagCommand},
    {"clpadfb", 0, false, rtfaClpadfb, wpTagCommand},
    {"clwwidth", 0, false, rtfaClwwidth, wpTagCommand},
    {"clftswidth", 0, false, rtfaClftswidth, wpTagCommand},
    {"tblleft", 0, false, rtfaTblleft, wpTagCommand},
    {"tblright", 0, false, rtfaTblright, wpTagCommand},
    {"s", 0, false, rtfaS, wpTagCommand},
    {"cs", 0, false, rtfaCs, wpTagCommand},
    {"ds", 0, false, rtfaDs, wpTagCommand},
    {"fn", 0, false, rtfaFn, wpTagCommand},
    {"additive", 0, false, rtfaAdditive, wpTagCommand},
    {"sbasedon", 0, false, rtfaSbasedon, wpTagCommand},
    {"snext", 0, false, rtfaSnext, wpTagCommand},
    {"shidden", 0, false, rtfaShidden, wpTagCommand},
    {"autoupd", 0, false, rtfaAutoupd, wpTagCommand},
    {"sdefault", 1, false, rtfaSdefault, wpTagCommand},
    {"listid", 0, false, rtfaListid, wpTagCommand},
    {"levelid", 0, false, rtfaListid, wpTagCommand},
    {"outlinelevel", 0, false, rtfaOutlinelevel, wpTagCommand},
    {"listtemplateid", 0, false, rtfaListtemplateid, wpTagCommand},
    {"listsimple", 0, false, rtfaListsimple, wpTagCommand},
    {"listhybrid", 0, true, rtfaListsimple, wpTagCommand},
    {"listrestarthdn", 0, false, rtfaListrestarthdn, wpTagCommand},
    {"liststyleid", 0, false, rtfaListstyleid, wpTagCommand},
    {"levelstartat", 0, false, rtfaLevelstartat, wpTagCommand},
    {"levelnfc", 0, false, rtfaLevelnfc, wpTagCommand},
    {"levelnfcn", 0, false, rtfaLevelnfc, wpTagCommand},
    {"leveljc", 0, false, rtfaLeveljc, wpTagCommand},
    {"leveljcn", 0, false, rtfaLeveljc, wpTagCommand},
    {"levelold", 0, false, rtfaLevelold, wpTagCommand},
    {"levelprev", 0, false, rtfaLevelprev, wpTagCommand},
    {"levelprevspace", 0, false, rtfaLevelprevspace, wpTagCommand},
    {"levelindent", 0, false, rtfaLevelindent, wpTagCommand},
    {"levelspace", 0, false, rtfaLevelspace, wpTagCommand},
    {"levelfollow", 0, false, rtfaLevelfollow, wpTagCommand},
    {"levellegal", 0, false, rtfaLevellegal, wpTagCommand},
    {"levelnorestart", 0, false, rtfaLevelnorestart, wpTagCommand},
    {"levelpicture", 0, false, rtfaLevelpicture, wpTagCommand},
    {"listoverridecount", 0, false, rtfaListoverridecount, wpTagCommand},
    {"ls", 0, false, rtfaLs, wpTagCommand},
    {"ilvl", 0, false, rtfaIlvl, wpTagCommand},
    {"pnlvl", 0, false, rtfaPnlvl, wpTagCommand},
    {"pnlvlbody", 10, true, rtfaPnlvl, wpTagCommand},
    {"pnlvlblt", 24, true, rtfaPnlvlblt, wpTagCommand},
    {"pndec", 1, true, rtfaPnlvlblt, wpTagCommand},
    {"pnucltr", 4, true, rtfaPnlvlblt, wpTagCommand},
    {"pnlcltr", 5, true, rtfaPnlvlblt, wpTagCommand},
    {"pnucrm", 2, true, rtfaPnlvlblt, wpTagCommand},
    {"pnlcrm", 3, true, rtfaPnlvlblt, wpTagCommand},
    {"pnord", 6, true, rtfaPnlvlblt, wpTagCommand},
    {"pnordt", 8, true, rtfaPnlvlblt, wpTagCommand},
    {"pncard", 7, true, rtfaPnlvlblt, wpTagCommand},
    {"pncnum", 19, true, rtfaPnlvlblt, wpTagCommand},
    {"pnindent", 0, false, rtfaPnindent, wpTagCommand},
    {"pnf", 0, false, rtfaPnf, wpTagCommand},
    {"pnfs", 0, false, rtfaPnfs, wpTagCommand},
    {"pnprev", 2, true, rtfaPnprev, wpTagCommand},
    {"pnhang", 512, true, rtfaPnprev, wpTagCommand},
    {"pnstart", 1, false, rtfaPnstart, wpTagCommand},
    {"pnlvlcont", 2048, true, rtfaPnlvlcont, wpTagCommand},
    {"emfblip", 3, true, rtfaEmfblip, wpTagCommand},
    {"bmpblip", 2, true, rtfaEmfblip, wpTagCommand},
    {"wbmpfile", 2, true, rtfaEmfblip, wpTagCommand},
    {"pngblip", 4, true, rtfaEmfblip, wpTagCommand},
    {"jpegblip", 5, true, rtfaEmfblip, wpTagCommand},
    {"macpict", 6, true, rtfaEmfblip, wpTagCommand},
    {"pmmetafile", 0, false, rtfaPmmetafile, wpTagCommand},
    {"wmetafile", 1, false, rtfaWmetafile, wpTagCommand},
    {"picbmp", 0, false, rtfaPicbmp, wpTagCommand},
    {"dibitmap", 0, false, rtfaDibitmap, wpTagCommand},
    {"wbitmap", 0, false, rtfaWbitmap, wpTagCommand},
    {"wbmbitspixel", 0, false, rtfaWbmbitspixel, wpTagCommand},
    {"picbpp", 0, false, rtfaWbmbitspixel, wpTagCommand},
    {"wbmplanes", 1, false, rtfaWbmplanes, wpTagCommand},
    {"wbmwidthbytes", 0, false, rtfaWbmwidthbytes, wpTagCommand},
    {"picw", 0, false, rtfaPicw, wpTagCommand},
    {"pich", 0, false, rtfaPich, wpTagCommand},
    {"picwgoal", 0, false, rtfaPicwgoal, wpTagCommand},
    {"wpobjw", 0, false, rtfaPicwgoal, wpTagCommand},
    {"pichgoal", 0, false, rtfaPichgoal, wpTagCommand},
    {"wpobjh", 0, false, rtfaPichgoal, wpTagCommand},
    {"picscalex", 100, false, rtfaPicscalex, wpTagCommand},
    {"picscaley", 100, false, rtfaPicscaley, wpTagCommand},
    {"picscaled", 0, false, rtfaPicscaled, wpTagCommand},
    {"defshp", 0, false, rtfaDefshp, wpTagCommand},
    {"piccropl", 0, false, rtfaPiccropl, wpTagCommand},
    {"piccropr", 0, false, rtfaPiccropr, wpTagCommand},
    {"piccropt", 0, false, rtfaPiccropt, wpTagCommand},
    {"piccropb", 0, false, rtfaPiccropb, wpTagCommand},
    {"bliptag", 0, false, rtfaBliptag, wpTagCommand},
    {"wpobjtag", 0, false, rtfaBliptag, wpTagCommand},
    {"blipupi", 0, false, rtfaBlipupi, wpTagCommand},
    {"ppar", 1, true, rtfaPpar, wpTagCommand},
    {"ppag", 2, true, rtfaPpar, wpTagCommand},
    {"relx", 0, false, rtfaRelx, wpTagCommand},
    {"rely", 0, false, rtfaRely, wpTagCommand},
    {"picwrap", 0, false, rtfaPicwrap, wpTagCommand},
    {"wpomode", 0, false, rtfaWpomode, wpTagCommand},
    {"wpoframe", 0, false, rtfaWpoframe, wpTagCommand},
    {"wpfopen", 0, false, rtfaWpfopen, wpTagCommand},
    {"wpfclose", 0, false, rtfaWpfclose, wpTagCommand},
    {"wpiparam", 0, false, rtfaWpiparam, wpTagCommand},
    {"shpleft", 0, false, rtfaShpleft, wpTagCommand},
    {"shptop", 0, false, rtfaShptop, wpTagCommand},
    {"shpright", 0, false, rtfaShpright, wpTagCommand},
    {"shpbottom", 0, false, rtfaShpbottom, wpTagCommand},
    {"shpfhdr", 0, false, rtfaShpfhdr, wpTagCommand},
    {"shpbypage", 0, false, rtfaShpbypage, wpTagCommand},
    {"shpbypara", 0, false, rtfaShpbypara, wpTagCommand},
    {"shpwr", 0, false, rtfaShpwr, wpTagCommand},
    {"shpwrk", 0, false, rtfaShpwrk, wpTagCommand},
    {"shpfblwtxt", 0, false, rtfaShpfblwtxt, wpTagCommand},
    {"shpbxpage", 0, false, rtfaShpbxpage, wpTagCommand},
    {"shpbxpara", 1, false, rtfaShpbxpage, wpTagCommand},
    {"shpbxcolumn", 2, false, rtfaShpbxpage, wpTagCommand},
    {"wpshppos", 0, false, rtfaWpshppos, wpTagCommand},
    {"wprelx", 0, false, rtfaWprelx, wpTagCommand},
    {"wpframeparam", 0, false, rtfaWpframeparam, wpTagCommand},
    {"wpmodeparam", 0, false, rtfaWpmodeparam, wpTagCommand},
    {"wpshpflg", 1, false, rtfaWpshpflg, wpTagCommand},
    {"posrelh", 2, false, rtfaPosrelh, wpTagCommand},
    {"posrelv", 2, false, rtfaPosrelv, wpTagCommand},
    {"shpbxignore", 1, false, rtfaShpbxignore, wpTagCommand},
    {"shpbyignore", 1, false, rtfaShpbyignore, wpTagCommand},
    {"shprotation", 0, false, rtfaShprotation, wpTagCommand},
    {"shp", 0, false, rtfaShp, wpTagCommand},
    {"wprender", 0, false, rtfaWprender, wpTagCommand},
    {"shpbxmargin", 2, false, rtfaShpbxmargin, wpTagCommand},
    {"shpbymargin", 2, false, rtfaShpbymargin, wpTagCommand},
    {"pgwsxn", 12240, false, rtfaPaperw, wpTagSectionCommand},
    {"pghsxn", 15840, false, rtfaPaperh, wpTagSectionCommand},
    {"marglsxn", 1800, false, rtfaMargl, wpTagSectionCommand},
    {"margrsxn", 1800, false, rtfaMargr, wpTagSectionCommand},
    {"margtsxn", 1440, false, rtfaMargt, wpTagSectionCommand},
    {"margbsxn", 1440, false, rtfaMargb, wpTagSectionCommand},
    {"lndscpsxn", 1, true, rtfaLandscape, wpTagSectionCommand},
    {"margmirsxn", 1, true, rtfaMargmirror, wpTagSectionCommand},
    {"cols", 1, false, rtfaCols, wpTagSectionCommand},
    {"colsx", 720, false, rtfaColsx, wpTagSectionCommand},
    {"linebetcol", 1, true, rtfaLinebetcol, wpTagSectionCommand},
    {"colno", 1, false, rtfaColno, wpTagSectionCommand},
    {"colw", 0, false, rtfaColw, wpTagSectionCommand},
    {"colsr", 0, false, rtfaColsr, wpTagSectionCommand},
};

// The shared list, owned here. It is empty until BuildRTFTagList has finished and again after
// FreeRTFTagList; RTFTagList lends it out as a plain pointer.
std::unique_ptr<TWPRTFTagList> g_tags;

} // namespace

// Orders names byte by byte, and a name that is the beginning of another comes first: b and bin
// agree in the one byte compared, so the lengths 1 and 3 decide and the result is -1. Only the
// sign of the result has a meaning, since memcmp may return any non-zero value. Zero means equal
// names.
int CompareRTFTags(const QByteArray& a, const QByteArray& b) {
    const int n = int(std::min(a.size(), b.size()));
    // Only the common length is compared, as reading further would run past the shorter name. With
    // an empty name there is nothing to compare and the lengths alone decide.
    const int c = n > 0 ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c != 0) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Appends one entry that owns a copy of the name. Nothing checks here whether the name is already
// in the list; BuildIndex deals with that. The index and ReaderFlags are not updated either, so a
// word added after BuildIndex is in FTags but in neither table until BuildIndex runs again.
void TWPRTFTagList::AddRTFTag(const char* Name, int32_t DefaultValue, bool UseDefaultValue,
                              int32_t ActionID, int32_t TagAction) {
    QByteArray name(Name);
    // The index compares names byte for byte, so an entry Tab would not be matched by the word
    // tab. The test comes before the entry is made, so a throw leaves FTags unchanged, and the
    // message names the row to correct.
    if (name.toLower() != name)
        throw EWPException(QStringLiteral("RTF tag ") + QString::fromLatin1(name) +
                           QStringLiteral(" is not lowercase!"));
    // Each entry is a heap object of its own, so its address stays the same while FTags grows; the
    // sorted array and both hash tables rely on that.
    auto e = std::make_unique<TWPRTFTagParams>();
    e->Name = name;
    e->DefaultValue = DefaultValue;
    e->UseDefaultValue = UseDefaultValue;
    e->ActionID = ActionID;
    e->TagAction = TagAction;
    FTags.push_back(std::move(e));
}

// Builds what is derived from FTags: the sorted array, the table for names of any length, the
// table for short names and the reader flags. Each is reset first, so a second call after further
// AddRTFTag calls gives a complete new index. The sorted array has to come first, because both
// tables are filled from it.
void TWPRTFTagList::BuildIndex() {
    FSorted.clear();
    for (const auto& t : FTags)
        FSorted.push_back(t.get());
    // Stable, so that entries with equal names keep the order in which they were added. Both
    // tables take the first entry they meet for a name, which is thus the one added first.
    std::stable_sort(FSorted.begin(), FSorted.end(),
                     [](const TWPRTFTagParams* a, const TWPRTFTagParams* b) {
                         // Strictly less: equal names must give false in both directions, as
                         // std::stable_sort requires; with <= the behaviour of the sort would be
                         // undefined.
                         return CompareRTFTags(a->Name, b->Name) < 0;
                     });
    // At most a quarter of the slots in use keeps the probe sequences short.
    size_t slotCount = 64;
    // The size stays a power of two, which the mask below needs. 16 names stay at 64 slots, while
    // 17 need 68 and get 128; a list of 513 to 1024 names, as kTags gives, gets 4096.
    while (slotCount < FSorted.size() * 4)
        slotCount *= 2;
    // Replaces the slots by empty ones, so nothing of an earlier index stays. The loop below takes
    // a slot with a null Tag as free, and as at least three quarters of the slots stay free, its
    // probing comes to an end.
    FSlots.assign(slotCount, Slot());
    // Has the bits below the size set, 63 for 64 slots, so that & with it gives the remainder
    // without a division.
    FSlotMask = uint32_t(slotCount - 1);
    for (size_t i = 0; i < FSorted.size(); ++i) {
        const QByteArray& name = FSorted[i]->Name;
        // An empty name gets no slot and so cannot be found by its hash; its entry stays in FTags
        // and FSorted.
        if (name.isEmpty()) continue;
        const uint32_t hash = HashName(name.constData(), int(name.size()));
        // The low bits of the hash choose the first slot. Names whose hashes agree in these bits
        // start at the same place and are told apart by the probing that follows.
        uint32_t at = hash & FSlotMask;
        bool present = false;
        // Linear probing: steps on until a free slot or the same name turns up. A lookup has to
        // start at the same slot and take the same steps, and may stop at the first free slot,
        // because slots are filled here one after the other and none is emptied in between.
        while (FSlots[at].Tag) {
            const Slot& s = FSlots[at];
            // The hash is compared first because that rules out a name with another hash without
            // reading its letters. Only the name itself proves a match, as two different names can
            // have the same hash.
            if (s.Hash == hash && s.Tag->Name == name) {
                present = true;
                break;
            }
            // The mask wraps the step round at the end of the table: with 64 slots, 63 is followed
            // by (63 + 1) & 63 = 0.
            at = (at + 1) & FSlotMask;
        }
        // The loop has ended on a free slot unless it found the name. A repeated name is left out,
        // so the first entry stays in force. The slot points at the letters held by the entry, so
        // Name must not be changed once the index is built.
        if (!present)
            FSlots[at] = Slot{hash, int32_t(name.size()), FSorted[i]->Name.constData(), FSorted[i]};
    }
    // The short words again by their packed letters, the table at most an
    // eighth full, so that a lookup mostly reads one slot.
    size_t shortCount = 0;
    // Uses the same condition as the loop that fills the table; if the two differed, the size
    // would not fit the number of keys. Repeated names are counted each time although only one is
    // stored, which merely makes the table roomier.
    for (const TWPRTFTagParams* t : FSorted)
        if (!t->Name.isEmpty() && t->Name.size() <= kShortKeyLetters) ++shortCount;
    // Counted in bits rather than slots because FShortShift is derived from it as well. Six bits
    // are the smallest table, 64 slots, which is enough for 8 short names.
    int bits = 6;
    // 9 short names need 9 * 8 = 72 slots, so bits goes to 7 and the table to 128.
    while ((size_t(1) << bits) < shortCount * 8)
        ++bits;
    FShortSlots.assign(size_t(1) << bits, ShortSlot());
    // Mask and shift are set before the filling loop, because the probing there uses the mask and
    // the first slot of a key has to fit the new size.
    FShortMask = uint32_t((size_t(1) << bits) - 1);
    // A 64-bit value shifted right by this amount keeps only its top bits, just as many as are
    // needed to number the slots: 64 - 6 = 58 leaves six bits, a number from 0 to 63.
    FShortShift = 64 - bits;
    // Goes through the sorted array again, so that for a repeated name the same entry wins as in
    // the first table.
    for (const TWPRTFTagParams* t : FSorted) {
        // Names longer than kShortKeyLetters get no key and are in FSlots only, so a lookup has to
        // choose the table by length.
        if (t->Name.isEmpty() || t->Name.size() > kShortKeyLetters) continue;
        // The packed letters stand for the whole name from here on: the loop below compares keys
        // and no letters. Two different short names must therefore give two different keys; a
        // change to ShortKey or kShortKeyLetters has to keep that, or the second name would be
        // dropped as if it were a repetition.
        const uint64_t key = ShortKey(t->Name.constData(), int(t->Name.size()));
        uint32_t at = ShortSlotOf(key);
        // Ends on a free slot or on the slot that already holds this key. At most an eighth of the
        // slots is in use, so there is a free one to reach.
        while (FShortSlots[at].Tag && FShortSlots[at].Key != key)
            at = (at + 1) & FShortMask;
        // If the slot has a Tag here, it holds the same key, so the name is a repetition and the
        // earlier entry is kept.
        if (!FShortSlots[at].Tag) FShortSlots[at] = ShortSlot{key, t};
    }
    // Worked out once here, so that a reader can test a bit of the entry instead of asking the two
    // functions below for each word it meets. The loop runs over FTags, so entries that got no
    // slot have their flags too.
    for (const auto& t : FTags) {
        // Starts from zero because the flags are only or-ed in below; a second BuildIndex would
        // otherwise keep bits from the first.
        t->ReaderFlags = 0;
        // The two functions know rtfa codes only. In a wpTagChar entry ActionID is a character,
        // such as 9 or 10, which could equal one of these codes and would then get a flag that
        // does not belong to it. Destinations and section commands stay without flags as well.
        if (t->TagAction != wpTagCommand) continue;
        // The two flags are independent of each other: b gets both, highlight only the first
        // because it carries rtfaCb, f only the second, and par neither.
        if (RTFCharFormatOnly(t->ActionID)) t->ReaderFlags |= kRTFWordFormatOnly;
        if (RTFCharFormatStep(t->ActionID)) t->ReaderFlags |= kRTFWordFormatStep;
    }
}

// Bold, italic, underline and its kind and colour, plain, font size,
// colours, shadow, protection, hidden, super- and subscript, raised and
// lowered text, strike-through, caps, small caps, lower case, spacing.
bool RTFCharFormatOnly(int32_t actionID) {
    // Decides by action, so words that share one are answered alike: uldash and ulwave both arrive
    // as rtfaUld, ulnone as rtfaUl. The font, rtfaF, is not in the list, though the font size is.
    // A new action that changes nothing but the character format has to be added here, or
    // BuildIndex will not mark its words.
    switch (actionID) {
    case rtfaPlain:
    case rtfaB:
    case rtfaI:
    case rtfaUl:
    case rtfaUld:
    case rtfaUlc:
    case rtfaFs:
    case rtfaCf:
    case rtfaCb:
    case rtfaShad:
    case rtfaWpprot:
    case rtfaV:
    case rtfaNosupersub:
    case rtfaSuper:
    case rtfaSub:
    case rtfaUp:
    case rtfaDn:
    case rtfaStrike:
    case rtfaStriked:
    case rtfaExpndtw:
    case rtfaCaps:
    case rtfaLower:
    case rtfaScaps:
        return true;
    // An action not named above counts as doing more than character formatting, so a forgotten one
    // leaves its words unmarked rather than wrongly marked.
    default:
        return false;
    }
}

// The same without the background colour (its result depends on which
// entries the colour table gave), with the font (which also sets the code
// page of the font).
bool RTFCharFormatStep(int32_t actionID) {
    // Built on RTFCharFormatOnly, so an action added to the switch there becomes a step as well
    // unless it is excluded here. rtfaF has to be tested on its own, because the other function
    // answers false for it.
    return actionID == rtfaF || (actionID != rtfaCb && RTFCharFormatOnly(actionID));
}

// A further call finds the list and returns at once, so several callers may each ask for it; after
// FreeRTFTagList the next call builds a new one. An exception from AddRTFTag passes on to the
// caller.
void BuildRTFTagList() {
    if (g_tags) return;
    // Filled through a local pointer and published last. If a row makes AddRTFTag throw, the
    // half-filled list is destroyed and g_tags stays empty, so a later call does not take it for a
    // finished one.
    auto list = std::make_unique<TWPRTFTagList>();
    for (const TagRow& r : kTags)
        list->AddRTFTag(r.name, r.defaultValue, r.useDefault, r.actionID, r.tagAction);
    // Must follow the last AddRTFTag: until this has run, the tables do not hold the words and the
    // flags are not worked out.
    list->BuildIndex();
    g_tags = std::move(list);
}

// Destroys the entries together with the list, so a pointer got from RTFTagList, or a tag pointer
// taken from that list, must not be used afterwards. Without a list it does nothing.
void FreeRTFTagList() {
    g_tags.reset();
}

// The caller borrows the list and must not delete it. The pointer stays valid until
// FreeRTFTagList, since a repeated BuildRTFTagList does not replace the list. Code that may run
// before the build has to check for null.
const TWPRTFTagList* RTFTagList() {
    return g_tags.get();
}

} // namespace verbora
