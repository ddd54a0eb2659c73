#pragma once
// The parameter texts a host hands the dialog collection (ExecuteFor) with
// a dialog kind: option words separated by ",", lower case. A collection
// reads the words it knows and ignores the others.
namespace verbora {

// The style dialog: no value list, styles not written as CSS, attributes
// not overwritten.
inline constexpr char kStyleDialogParam[] = "novaluelist,nocss,nooverwrite";
// The page setup of the current section ("@SECT@"), with the printer's
// paper list and the header and footer margins; the printer is left as it
// is.
inline constexpr char kSectionPageSetupParam[] =
    "@SECT@,printerpapers,headerfootermargins,noprinterupdate";
// The header and footer manager: the ranges offered, by their names in the
// native format, and the section options shown.
inline constexpr char kHeaderFooterParam[] =
    "OnAllPages,OnOddPages,OnEvenPages,OnFirstPage,OnLastPage,NotOnFirstAndLastPages,"
    "NotOnLastPage,NotOnFirstPage,sectionoptions";
// The symbol dialog: modeless, with an OK button.
inline constexpr char kSymbolDialogParam[] = "modeless,okbutton";

} // namespace verbora
