/*
 * Builds a toolbar's buttons and combo boxes and lays them out in rows. Setters that change what
 * is shown end in Init, which fills FSlots either from the configuration string or from the icon
 * sets, reuses or deletes the controls of the previous build, and then has ArrangeControls place
 * everything. Setters that concern only spacing go straight to ArrangeControls. Init does nothing
 * before the first show or between BeginUpdate and the last EndUpdate, so several properties can
 * be set at the cost of one build. A hook chained into the localization keeps the hints of the
 * living toolbars in the current language.
 */
#include "engine/accessories/tool_bar.h"

#include "engine/accessories/action_styles.h"
#include "engine/document/engine_basis.h"
#include "engine/editor/rtf_edit.h"
#include "platform/numbers.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace verbora {

namespace {

// The event the toolbar posts itself when a control was added: the next
// layout takes it in.
const QEvent::Type kSizeMessage = QEvent::Type(QEvent::registerEventType());

// Slots are counted from 1 and position 0 stays empty, so 40 positions hold at most 39 buttons.
constexpr int kInitialSlots = 40;
// AppendSlot grows the vector as soon as the last position is taken: with 40 positions, filling
// slot 39 resizes it to 39 + 30 = 69.
constexpr int kSlotGrowth = 30;

// The element of the set of combo boxes each kind stands for.
TWpTbListbox ElementOf(TWPToolCombo kind) {
    switch (kind) {
    case TWPToolCombo::Style:
        return SelStyle;
    case TWPToolCombo::FontName:
        return SelFontName;
    case TWPToolCombo::FontSize:
        return SelFontSize;
    case TWPToolCombo::TextColor:
        return SelFontColor;
    case TWPToolCombo::Background:
        return SelBackgroundColor;
    case TWPToolCombo::ParColor:
        return SelParColor;
    }
    // Reached only by a value outside the enumeration.
    return SelFontName;
}

bool IsColourCombo(TWPToolCombo kind) {
    return kind == TWPToolCombo::TextColor || kind == TWPToolCombo::Background ||
           kind == TWPToolCombo::ParColor;
}

// Every toolbar alive, for the hints that follow the language.
std::vector<TWPToolbar*>& Toolbars() {
    // A static inside the function is built on first use, so a toolbar may be created early in the
    // program's start without depending on the order in which globals are initialized.
    static std::vector<TWPToolbar*> list;
    return list;
}

TWPLocalizeProc g_previousLocalizeHook = nullptr;
bool g_toolbarUnitStarted = false;

// Updates the toolbars first, then passes the call on to the hook that was installed before this
// one, so that earlier listeners keep working.
void LocalizeHook() {
    LocalizeAllToolbars();
    if (g_previousLocalizeHook) g_previousLocalizeHook();
}

// ArrangeControls uses the empty object name to tell buttons laid out by group or string order
// from speed buttons that carry a name. Named ones are placed with the foreign controls, so giving
// a button a name changes where it goes.
bool IsNamelessButton(QWidget* w) {
    return dynamic_cast<TWPSpeedButton*>(w) && w->objectName().isEmpty();
}

} // namespace

void LocalizeAllToolbars() {
    for (TWPToolbar* t : Toolbars())
        t->LocalizeHints();
}

void WPToolbarStartup() {
    // A second start would save LocalizeHook as its own predecessor, and the next language change
    // would then recurse without end.
    if (g_toolbarUnitStarted) return;
    g_toolbarUnitStarted = true;
    g_previousLocalizeHook = WPLocalizeActionHook();
    SetWPLocalizeActionHook(&LocalizeHook);
}

// Puts back the hook saved at startup, whatever is installed at that moment. Hooks that were set
// after this one therefore have to be taken out first.
void WPToolbarShutdown() {
    if (!g_toolbarUnitStarted) return;
    g_toolbarUnitStarted = false;
    SetWPLocalizeActionHook(g_previousLocalizeHook);
    g_previousLocalizeHook = nullptr;
}

// ---------------------------------------------------------------------------
// Construction and properties
// ---------------------------------------------------------------------------

TWPToolbar::TWPToolbar(QWidget* parent) : TWPCustomToolPanel(parent) {
    for (int i = 0; i < int(FPalette.size()); ++i) {
        // A TColor keeps red in the lowest byte and blue in the third. Red 255, green 128, blue 0
        // becomes 255 + 128 * 256 = 33023.
        const QColor c = WPStandardPaletteColor(i);
        FPalette[size_t(i)] = TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
    }
    setObjectName(QStringLiteral("WPToolBar"));
    resize(300, 31);
    SetBorderWidth(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // AppendSlot writes to the next position before it checks for growth, so the vector must have
    // its room before the first build.
    FSlots.resize(kInitialSlots);
    FAlignmentGroup = new QButtonGroup(this);
    FAlignmentGroup->setExclusive(true);
    Toolbars().push_back(this);
}

// Leaves the list first, so that a language change can't reach a dead toolbar. The buttons are
// deleted here, while the slots still exist, instead of being left to the base class, which
// destroys child widgets after this class's members are gone.
TWPToolbar::~TWPToolbar() {
    auto& list = Toolbars();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (TWPSpeedButtonRec& slot : FSlots)
        if (TWPSpeedButton* b = slot.Face.data()) {
            b->setParent(nullptr);
            delete b;
        }
}

// Like the other setters that call Init, this one doesn't compare with the old value: setting the
// same string again forces a rebuild. While Init is held back the value is just stored, and the
// next build picks it up.
void TWPToolbar::SetConfigString(const QString& value) {
    FConfigString = value;
    Init();
}

void TWPToolbar::SetShowAllElements(TWPToolBarShowAllElements value) {
    FShowAllElements = value;
    Init();
}

void TWPToolbar::Setsel_ListBoxes(TwpTbListboxen value) {
    Fsel_ListBoxes = value;
    Init();
}

void TWPToolbar::Setsel_StatusIcons(TwpTbIcons value) {
    Fsel_StatusIcons = value;
    Init();
}

void TWPToolbar::Setsel_ActionIcons(TwpTbIcons2 value) {
    Fsel_ActionIcons = value;
    Init();
}

void TWPToolbar::Setsel_DatabaseIcons(TwpTbIcons3 value) {
    Fsel_DatabaseIcons = value;
    Init();
}

void TWPToolbar::Setsel_EditIcons(TwpTbIcons4 value) {
    Fsel_EditIcons = value;
    Init();
}

void TWPToolbar::Setsel_InsertIcons(TwpTbIcons4a value) {
    Fsel_InsertIcons = value;
    Init();
}

void TWPToolbar::Setsel_TableIcons(TwpTbIcons5 value) {
    Fsel_TableIcons = value;
    Init();
}

void TWPToolbar::Setsel_OutlineIcons(TwpTbIcons6 value) {
    Fsel_OutlineIcons = value;
    Init();
}

void TWPToolbar::SetStandardColorDropdowns(bool value) {
    FStandardColorDropdowns = value;
    Init();
}

void TWPToolbar::SetTrueTypeOnly(bool value) {
    FTrueTypeOnly = value;
    Init();
}

void TWPToolbar::SetFontChoice(TFontSelChoice value) {
    FFontChoice = value;
    Init();
}

// Gathers the present settings into one record. WantCombo hands the boxes a callback to this
// method instead of a copy, so a box that asks again gets the values valid at that time.
TWPToolComboSettings TWPToolbar::ComboSettings() const {
    TWPToolComboSettings s;
    s.ButtonHeight = FButtonHeight;
    s.FontSizeFrom = FontSizeFrom;
    s.FontSizeTo = FontSizeTo;
    s.FontChoice = FFontChoice;
    s.TrueTypeOnly = FTrueTypeOnly;
    s.ShowFont = ShowFont;
    s.ButtonPadding = FButtonPadding;
    s.NoEditItemsInStyleList = NoEditItemsInStyleList;
    return s;
}

void TWPToolbar::SetKeepGroupsTogether(bool value) {
    FKeepGroupsTogether = value;
    ArrangeControls();
}

void TWPToolbar::SetWidthBetweenGroups(int32_t value) {
    if (FWidthBetweenGroups == value) return;
    FWidthBetweenGroups = value;
    ArrangeControls();
}

void TWPToolbar::SetMarginTop(int32_t value) {
    if (FMarginTop == value) return;
    FMarginTop = value;
    ArrangeControls();
}

void TWPToolbar::SetMarginBottom(int32_t value) {
    if (FMarginBottom == value) return;
    FMarginBottom = value;
    ArrangeControls();
}

void TWPToolbar::SetButtonDistance(int32_t value) {
    if (FButtonDistance == value) return;
    FButtonDistance = value;
    ArrangeControls();
}

// The padding has no part in the size or position of a button, so repainting is enough and no
// layout runs.
void TWPToolbar::SetButtonPadding(int32_t value) {
    if (FButtonPadding == value) return;
    FButtonPadding = value;
    update();
    for (const TWPSpeedButtonRec& slot : FSlots)
        if (slot.Face) slot.Face->Repaint();
}

void TWPToolbar::SetAlign(TWPToolbarAlign value) {
    if (FAlign == value) return;
    FAlign = value;
    ArrangeControls();
}

void TWPToolbar::SetButtonHeight(int32_t value) {
    if (FButtonHeight == value) return;
    FButtonHeight = value;
    // List items get four fifths of the button height: 25 gives 20.
    const int32_t itemHeight = kesto::platform::MulDiv(value, 4, 5);
    // The widths follow the height but are capped by the toolbar's width. At height 25 and width
    // 300 the size box becomes min(50, 100) = 50 wide and the font box min(100, 150) = 100.
    if (QComboBox* size = GetSizeBox())
        size->resize(std::min(2 * value, width() / 3), size->height());
    if (QComboBox* font = GetFontBox())
        font->resize(std::min(4 * value, width() / 2), font->height());
    // A height of 0 or less means the size derived from the font.
    const int32_t square = value > 0 ? value : DefaultButtonSize();
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) continue;
        // Only speed buttons become squares. Combo boxes and push buttons keep their width and
        // take just the height.
        if (auto* combo = dynamic_cast<TWPTBCustomCombo*>(w)) {
            combo->SetItemHeight(itemHeight);
            w->resize(w->width(), square);
        } else if (dynamic_cast<TWPSpeedButton*>(w)) {
            w->resize(square, square);
        } else if (qobject_cast<QPushButton*>(w)) {
            w->resize(w->width(), square);
        }
    }
    ArrangeControls();
}

void TWPToolbar::SetChildsEnabled(bool value) {
    FChildsEnabled = value;
    for (const QPointer<QComboBox>& c : FCombos)
        if (c) c->setEnabled(value);
}

// A number outside 1 to FUsed yields a shared empty record, so callers need no range check of
// their own. The reference points into FSlots and must not be kept across a build, which can move
// or clear the records.
const TWPSpeedButtonRec& TWPToolbar::Slot(int32_t s) const {
    static const TWPSpeedButtonRec none;
    if (s < 1 || s > FUsed || s >= int32_t(FSlots.size())) return none;
    return FSlots[size_t(s)];
}

std::vector<QWidget*> TWPToolbar::ConfigurationList() const {
    std::vector<QWidget*> out;
    for (const QPointer<QWidget>& w : FConfigList)
        if (w) out.push_back(w.data());
    return out;
}

// Converts a font size given in points to pixels at 96 dpi and adds 9 for the space around the
// text: 9 points are 12 pixels and give 21. The pixel size is tried first because Qt reports -1
// for it when the font was set in points.
int32_t TWPToolbar::DefaultButtonSize() const {
    const QFont f = font();
    const int px =
        f.pixelSize() > 0 ? f.pixelSize() : int(std::lround(f.pointSizeF() * 96.0 / 72.0));
    return std::abs(px) + 9;
}

// Without an editor, or with one that has no memo yet, tables count as allowed.
bool TWPToolbar::TablesForbidden() const {
    TWPCustomRtfEdit* e = RtfEdit();
    return e && e->Memo() && e->Memo()->EditOptionsEx2().contains(wpDisallowTables);
}

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

void TWPToolbar::EndUpdate() {
    // The counter is reset to 0 so that a surplus EndUpdate can't make it negative and swallow a
    // later BeginUpdate. Init closes its own update through here as well, and the FInitRunning
    // test keeps that from starting another build.
    if (--FUpdateCount <= 0) {
        FUpdateCount = 0;
        if (!FInitRunning) Init();
    }
}

void TWPToolbar::showEvent(QShowEvent* event) {
    TWPCustomToolPanel::showEvent(event);
    if (FHold) {
        // The window exists now: what the owner set up is built once.
        FHold = false;
        // FHold has to be cleared before this call, since Init returns at once while it is set.
        Init();
    }
}

void TWPToolbar::Loaded() {
    Init();
    UpdateEnabledState(isEnabled());
    // A toolbar linked to itself is unlinked, so that a walk along the chain can come to an end.
    if (NextToolBar() == this) SetNextToolBar(nullptr);
}

// Takes the next slot and returns its number, not a reference: the growth at the end may move the
// records, so callers must index FSlots afresh. Face isn't touched, which leaves the button of the
// previous build in this slot available for reuse.
int32_t TWPToolbar::AppendSlot(const QString& name, int32_t group, int32_t command, int32_t glyph,
                               QAction* action) {
    const int32_t s = ++FUsed;
    TWPSpeedButtonRec& slot = FSlots[size_t(s)];
    slot.name = name;
    slot.index = 0;
    slot.group = group;
    slot.number = command;
    slot.iconnr = glyph;
    slot.Action = action;
    // Room for the next one is made before it is needed.
    if (FUsed >= int32_t(FSlots.size()) - 1) FSlots.resize(size_t(FUsed + kSlotGrowth));
    return s;
}

void TWPToolbar::AddPair(int32_t group, int32_t command) {
    const TTbBtnSty* table = WPToolButtonStyles();
    for (int i = 0; i < kToolButtonCount; ++i)
        if (table[i].g == group && table[i].c == command) {
            AppendSlot(QString::fromLatin1(table[i].n), group, command, table[i].icnr, nullptr);
            return;
        }
    // A pair that the table doesn't know still gets a slot, with an empty name and glyph 0.
    AppendSlot(QString(), group, command, 0, nullptr);
}

// Fills the slots in a fixed order of groups and commands. Any mode other than wpSelectedElements
// takes in the listed buttons whatever the sets contain. The slots are only recorded here; Init
// sets up their buttons afterwards.
void TWPToolbar::BuildFromSets() {
    const bool all = FShowAllElements != wpSelectedElements;
    const bool lists = FShowAllElements == wpButtonsAndLists;
    auto add = [&](bool wanted, int32_t group, int32_t command) {
        if (wanted || all) AddPair(group, command);
    };
    // The three colours appear either as buttons or as combo boxes. With the dropdowns on, Init
    // creates the boxes and no buttons are added here.
    if (!FStandardColorDropdowns) {
        if (Fsel_ListBoxes.contains(SelFontColor) || lists) AddPair(256, 22);
        if (Fsel_ListBoxes.contains(SelBackgroundColor) || lists) AddPair(256, 23);
        if (Fsel_ListBoxes.contains(SelParColor) || lists) AddPair(256, 24);
    }
    struct Pair {
        int element;
        int32_t command;
    };
    const TwpTbIcons st = Fsel_StatusIcons;
    for (const auto& [e, c] : {Pair{SelIncSize, 14},
                               {SelDecSize, 15},
                               {SelNormal, 1},
                               {SelBold, 2},
                               {SelItalic, 3},
                               {SelUnder, 4},
                               {SelSuper, 7},
                               {SelSub, 8},
                               {SelStrikeOut, 6},
                               {SelHyperLink, 5},
                               {SelHidden, 9},
                               {SelProtected, 11},
                               {SelRTFCode, 10}})
        add(st.contains(TWpTbIcon(e)), 256, c);
    for (const auto& [e, c] : {Pair{SelLeft, 1}, {SelCenter, 4}, {SelBlock, 3}, {SelRight, 2}})
        add(st.contains(TWpTbIcon(e)), 512, c);

    const TwpTbIcons2 ac = Fsel_ActionIcons;
    for (const auto& [e, c] : {Pair{SelEditmode, 6},
                               {SelNew, 2},
                               {SelOpen, 3},
                               {SelSave, 4},
                               {SelClose, 5},
                               {SelExit, 1}})
        add(ac.contains(TWpTbIcon2(e)), 1024, c);
    for (const auto& [e, c] : {Pair{SelPreview, 10},
                               {SelPDFExport, 11},
                               {SelSendEmail, 12},
                               {SelPrint, 1},
                               {SelPrintSetup, 2},
                               {SelFitWidth, 3},
                               {SelFitHeight, 4},
                               {SelZoomOut, 6},
                               {SelZoomIn, 5},
                               {SelZoomCombo, 14},
                               {SelNextPage, 7},
                               {SelPriorPage, 8}})
        add(ac.contains(TWpTbIcon2(e)), 1280, c);

    const TwpTbIcons3 db = Fsel_DatabaseIcons;
    for (const auto& [e, c] : {Pair{SelToStart, 7},
                               {SelPrev, 2},
                               {SelNext, 1},
                               {SelToEnd, 8},
                               {SelAdd, 3},
                               {SelDel, 4},
                               {SelEdit, 5},
                               {SelCancel, 6},
                               {SelPost, 9}})
        add(db.contains(TWpTbIcon3(e)), 1536, c);

    const TwpTbIcons4 ed = Fsel_EditIcons;
    for (const auto& [e, c] : {Pair{SelUndo, 9},
                               {SelRedo, 12},
                               {SelSelAll, 4},
                               {SelHideSel, 5},
                               {SelDeleteText, 11},
                               {SelCut, 2},
                               {SelCopy, 1},
                               {SelPaste, 3},
                               {SelFind, 6},
                               {SelReplace, 7},
                               {SelSpellCheck, 8},
                               {SelSpellCheckConfig, 15},
                               {SelSpellAsYouGo, 13}})
        add(ed.contains(TWpTbIcon4(e)), 768, c);

    const TwpTbIcons4a in = Fsel_InsertIcons;
    for (const auto& [e, c] : {Pair{SelInsImage, 4},
                               {SelInsSymbol, 5},
                               {SelInsPagenr, 6},
                               {SelInsPageCount, 7},
                               {SelManageHeaderFooter, 10},
                               {SelInsFootnote, 9},
                               {SelInsFormula, 11},
                               {SelColumnsOff, 16},
                               {SelColumns2, 17},
                               {SelColunms3, 18}})
        add(in.contains(TWpTbIcon4a(e)), 2560, c);

    const TwpTbIcons5 tb = Fsel_TableIcons;
    // When the document disallows tables, the commands that create or change them are left out,
    // while the border commands stay. The border dialog is added between the two checks to keep
    // its place right after the create button.
    const bool forbidden = TablesForbidden();
    if (!forbidden) add(tb.contains(SelCreateTable), 2048, 1);
    add(tb.contains(SelBorderDialog), 2048, 18);
    if (!forbidden)
        for (const auto& [e, c] : {Pair{SelSelRow, 7},
                                   {SelInsRow, 8},
                                   {SelDelRow, 9},
                                   {SelInsCol, 11},
                                   {SelDelCol, 10},
                                   {SelSelCol, 12},
                                   {SelSplitCell, 13},
                                   {SelCombineCell, 14}})
            add(tb.contains(TWpTbIcon5(e)), 2048, c);
    for (const auto& [e, c] : {Pair{SelBAllOff, 2},
                               {SelBAllOn, 15},
                               {SelBInner, 16},
                               {SelBOuter, 17},
                               {SelBLeft, 3},
                               {SelBRight, 6},
                               {SelBTop, 4},
                               {SelBBottom, 5}})
        add(tb.contains(TWpTbIcon5(e)), 2048, c);

    const TwpTbIcons6 ou = Fsel_OutlineIcons;
    for (const auto& [e, c] : {Pair{SelBullets, 1},
                               {SelNumbers, 2},
                               {SelOutlineBulletDialog, 8},
                               {SelNextLevel, 3},
                               {SelPriorLevel, 4}})
        add(ou.contains(TWpTbIcon6(e)), 2304, c);
    for (const auto& [e, c] : {Pair{SelParProtect, 1}, {SelParKeep, 2}})
        add(ou.contains(TWpTbIcon6(e)), 1792, c);
}

// Hands the gaps counted so far to this control and starts counting again, so a gap belongs to the
// control that follows it. The control also joins FConfigList, whose order is the layout order in
// string mode.
void TWPToolbar::TakePendingSpace(QWidget* control) {
    if (auto* child = dynamic_cast<TWPToolChild*>(control)) child->AddSpace = FPendingSpace;
    FPendingSpace = 0;
    FConfigList.emplace_back(control);
}

// Marks the kind as wanted, which keeps Init from dropping the box, and creates the box only if an
// earlier build hasn't left one. A surviving box thus keeps its state through a rebuild.
void TWPToolbar::WantCombo(TWPToolCombo kind, TwpTbListboxen& wanted) {
    wanted.insert(ElementOf(kind));
    // Indexed by the kind's number, as FCombos is, so the order of the enumeration must match
    // these codes and the ones compared in ParseConfigString.
    static const char* const codes[] = {"1a", "1b", "1c", "1d", "1e", "1f"};
    if (!Combo(kind)) {
        TWPTBCombo* box = CreateToolbarCombo(this, QString::fromLatin1(codes[int(kind)]),
                                             [this] { return ComboSettings(); });
        // The pending gaps aren't taken in this case and go to the next control.
        if (!box) return;
        box->OnClick = [this](TWPTBCustomCombo* sender) { ControlClick(sender); };
        box->OnChange = [this](TWPTBCustomCombo* sender) { Change(sender); };
        box->OnCloseUp = [this](TWPTBCustomCombo* sender) { CloseUp(sender); };
        box->SetRtfEdit(RtfEdit());
        box->show();
        FCombos[int(kind)] = box;
    }
    TakePendingSpace(Combo(kind));
}

void TWPToolbar::DropCombo(TWPToolCombo kind) {
    if (QComboBox* box = FCombos[int(kind)].data()) {
        box->hide();
        box->setParent(nullptr);
        delete box;
    }
    FCombos[int(kind)] = nullptr;
}

namespace {

// One piece of a configuration string, read as the toolbar reads it.
struct ConfigToken {
    enum Kind { Skip, Space, Action, Code } kind;
    QString text;         // the action's name or the two-character code
    int from = 0, to = 0; // where it stands in the string
};

// The piece at p; p moves past it. A single last character is never read
// (a code needs two): the caller stops at p < size - 1.
ConfigToken NextConfigToken(const QString& s, int& p) {
    // The string "1a|[Foo]2b" is read as code 1a, a gap, the action Foo and code 2b, with p at 2,
    // 3, 8 and 10 after each piece. Since the first character decides the kind, a code can't begin
    // with a separator, a gap sign or an opening bracket.
    const int n = int(s.size());
    ConfigToken t{ConfigToken::Skip, QString(), p, p + 1};
    const QChar c = s[p];
    if (c.unicode() <= 32 || c == u';') {
        ++p;
    } else if (c == u'|' || c == u'-') {
        t.kind = ConfigToken::Space;
        ++p;
    } else if (c == u'[') {
        t.kind = ConfigToken::Action;
        const int close = int(s.indexOf(u']', p + 1));
        if (close < 0) {
            t.text = s.mid(p + 1, n - 1 - (p + 1));
            p = n;
        } else {
            t.text = s.mid(p + 1, close - p - 1);
            p = close + 1;
        }
    } else {
        t.kind = ConfigToken::Code;
        // The second character is taken whatever it is: "a;1b" gives the code "a;" and then "1b".
        t.text = s.mid(p, 2);
        p += 2;
    }
    // Both ends are recorded so that ConfigStringWithout can copy the piece exactly as it was
    // written.
    t.to = p;
    return t;
}

// The comparison is case-sensitive, and an unknown code gives null.
const TTbBtnSty* FindButtonStyle(const QString& code) {
    const TTbBtnSty* table = WPToolButtonStyles();
    for (int i = 0; i < kToolButtonCount; ++i)
        if (code == QLatin1String(table[i].i)) return &table[i];
    return nullptr;
}

} // namespace

// Copies the string piece by piece and leaves out the button codes that drop accepts. Action names
// and codes missing from the button table are kept. With bb dropped, "aa|bb|cc" becomes "aa|cc".
QString
TWPToolbar::ConfigStringWithout(const QString& config,
                                const std::function<bool(int32_t group, int32_t command)>& drop) {
    QString out;
    int p = 0;
    const int n = int(config.size());
    // A group whose buttons all went leaves one gap, not two.
    bool afterGap = false, droppedSinceGap = false;
    while (p < n - 1) {
        const ConfigToken t = NextConfigToken(config, p);
        if (t.kind == ConfigToken::Code)
            if (const TTbBtnSty* style = FindButtonStyle(t.text);
                style && drop(style->g, style->c)) {
                droppedSinceGap = true;
                continue;
            }
        // Only a gap that follows another one with nothing but dropped buttons between them is
        // left out. A double gap written on purpose, as in "aa||cc", stays.
        if (t.kind == ConfigToken::Space && afterGap && droppedSinceGap) continue;
        // Blanks and semicolons are copied but don't count as content, so "aa| bb |cc" without bb
        // still keeps a single gap.
        if (t.kind != ConfigToken::Skip) {
            afterGap = t.kind == ConfigToken::Space;
            droppedSinceGap = false;
        }
        out += config.mid(t.from, t.to - t.from);
    }
    // The unread last character stays as it was.
    if (p < n) out += config.mid(p);
    return out;
}

// Sets up each control as soon as its piece is read, because the gaps counted in FPendingSpace
// belong to the next control created. The kinds of combo boxes met on the way are collected in
// wanted, from which Init learns which boxes to drop.
void TWPToolbar::ParseConfigString(TwpTbListboxen& wanted) {
    const QString& s = FConfigString;
    const int n = int(s.size());
    const bool forbidden = TablesForbidden();
    int p = 0;
    while (p < n - 1) {
        const ConfigToken t = NextConfigToken(s, p);
        if (t.kind == ConfigToken::Space) {
            // Gap signs add up, so "||" puts two group distances before the next control. A
            // skipped code or action doesn't use them up.
            ++FPendingSpace;
        } else if (t.kind == ConfigToken::Action) {
            TWPActionList* list = ActionList.data();
            if (!list) continue;
            for (const QPointer<QAction>& a : list->Actions) {
                // The name is compared without regard to case, and the first match wins. Actions
                // that no longer exist are passed over.
                if (!a || a->objectName().compare(t.text, Qt::CaseInsensitive) != 0) continue;
                const int32_t slot = AppendSlot(QString(), 0, 0, 0, a.data());
                SetupSpeedButton(FSlots[size_t(slot)], slot);
                break;
            }
        } else if (t.kind == ConfigToken::Code) {
            const QString& code = t.text;
            if (code == u"1a") {
                WantCombo(TWPToolCombo::Style, wanted);
                continue;
            }
            if (code == u"1b") {
                WantCombo(TWPToolCombo::FontName, wanted);
                continue;
            }
            if (code == u"1c") {
                WantCombo(TWPToolCombo::FontSize, wanted);
                continue;
            }
            // With the dropdowns off, these three codes fall through to the button table like any
            // other code.
            if (FStandardColorDropdowns) {
                if (code == u"1d") {
                    WantCombo(TWPToolCombo::TextColor, wanted);
                    continue;
                }
                if (code == u"1e") {
                    WantCombo(TWPToolCombo::Background, wanted);
                    continue;
                }
                if (code == u"1f") {
                    WantCombo(TWPToolCombo::ParColor, wanted);
                    continue;
                }
            }
            const TTbBtnSty* style = FindButtonStyle(code);
            if (!style) continue;
            const int32_t g = style->g, cmd = style->c;
            // Command 1 and commands 7 to 14 are the ones BuildFromSets leaves out too when tables
            // are disallowed. The two places must be changed together.
            const bool tableMaker = g == 2048 && (cmd == 1 || (cmd >= 7 && cmd <= 14));
            if (forbidden && tableMaker) continue;
            const int32_t slot =
                AppendSlot(QString::fromLatin1(style->n), g, cmd, style->icnr, nullptr);
            SetupSpeedButton(FSlots[size_t(slot)], slot);
        }
    }
}

// Rebuilds the toolbar from its properties. The slots are refilled from 1, buttons of slots still
// in use stay, and those beyond the new end are deleted. An editor already attached decides the
// enabled state at the end.
void TWPToolbar::Init() {
    if (FHold || FInitRunning || !testAttribute(Qt::WA_WState_Created) || FUpdateCount >= 1) return;
    BeginUpdate();
    FConfigList.clear();
    FInitRunning = true;
    FDefaultButtonSize = DefaultButtonSize();
    FUsed = 0;
    FPendingSpace = 0;
    // Blocks ArrangeControls while controls come and go, since a resize during the build would lay
    // out a half-built toolbar.
    FLayoutAllowed = false;
    // Whatever happens below, the toolbar ends laid out and ready for the
    // next build.
    struct Finish {
        TWPToolbar* t;
        ~Finish() {
            t->FLayoutAllowed = true;
            // Must run while FInitRunning is still set, otherwise EndUpdate would call Init again.
            t->EndUpdate();
            t->ArrangeControls();
            t->FInitRunning = false;
        }
    } finish{this};

    // The string counts only in the mode for selected elements. In the other modes it is kept but
    // ignored.
    FStringMode = FShowAllElements == wpSelectedElements && !FConfigString.isEmpty();
    TwpTbListboxen wanted;
    if (FStringMode) {
        ParseConfigString(wanted);
    } else {
        BuildFromSets();
        wanted = FShowAllElements == wpButtonsAndLists
                     ? TwpTbListboxen{SelFontName,        SelFontSize, SelFontColor,
                                      SelBackgroundColor, SelStyle,    SelParColor}
                     : Fsel_ListBoxes;
    }
    for (TWPToolCombo kind :
         {TWPToolCombo::Style, TWPToolCombo::FontName, TWPToolCombo::FontSize,
          TWPToolCombo::TextColor, TWPToolCombo::Background, TWPToolCombo::ParColor}) {
        const bool want =
            wanted.contains(ElementOf(kind)) && (!IsColourCombo(kind) || FStandardColorDropdowns);
        // In string mode the wanted boxes were already created during parsing, so this loop only
        // removes the others.
        if (!want)
            DropCombo(kind);
        else if (!FStringMode)
            WantCombo(kind, wanted);
    }
    if (!FStringMode)
        for (int32_t s = 1; s <= FUsed; ++s)
            SetupSpeedButton(FSlots[size_t(s)], s);
    // These slots may hold buttons of a longer earlier build: if that used 20 slots and this one
    // uses 12, the buttons in 13 to 20 are deleted and their records cleared.
    for (size_t s = size_t(FUsed) + 1; s < FSlots.size(); ++s) {
        TWPSpeedButtonRec& slot = FSlots[s];
        if (TWPSpeedButton* b = slot.Face.data()) {
            FAlignmentGroup->removeButton(b);
            b->hide();
            b->setParent(nullptr);
            delete b;
        }
        slot = TWPSpeedButtonRec();
    }
    ++FBuildCount;
    FLayoutAllowed = true;
    const bool bound = RtfEdit() != nullptr;
    // AutoEnabling switches the whole toolbar by whether an editor is attached.
    // AutoEnablingControls alone leaves the toolbar's own state as it is and updates only the
    // controls.
    if (AutoEnabling) {
        setEnabled(bound);
        UpdateEnabledState(isEnabled());
    } else if (AutoEnablingControls) {
        UpdateEnabledState(bound);
    }
}

void TWPToolbar::SetPreviewButtons() {
    // The fields are written directly, since going through the setters would rebuild the toolbar
    // after each one.
    Fsel_ActionIcons = {SelExit,   SelPrint,   SelPrintSetup, SelFitWidth, SelFitHeight,
                        SelZoomIn, SelZoomOut, SelNextPage,   SelPriorPage};
    Fsel_DatabaseIcons = {};
    Fsel_EditIcons = {};
    Fsel_ListBoxes = {};
    Fsel_StatusIcons = {};
    Init();
}

void TWPToolbar::AddControl(QWidget* Control) {
    if (!Control) return;
    if (Control->parentWidget() != this) {
        // Qt hides a widget when its parent changes, so it has to be shown again.
        Control->setParent(this);
        Control->show();
    }
    PostSizeMessage();
}

// The layout waits for the event loop, which lets the caller of AddControl finish sizing the
// control before it is placed.
void TWPToolbar::PostSizeMessage() {
    QCoreApplication::postEvent(this, new QEvent(kSizeMessage));
}

bool TWPToolbar::event(QEvent* event) {
    if (event->type() == kSizeMessage) {
        ArrangeControls();
        return true;
    }
    return TWPCustomToolPanel::event(event);
}

void TWPToolbar::resizeEvent(QResizeEvent* event) {
    TWPCustomToolPanel::resizeEvent(event);
    // The layout may change the height and so lead back here. The needed height depends on the
    // width and not on the present height, so the second pass finds it already right and the cycle
    // ends.
    ArrangeControls();
}

QSize TWPToolbar::sizeHint() const {
    return {width(), FNeededHeight};
}

QSize TWPToolbar::minimumSizeHint() const {
    // The minimum width of 0 lets the parent make the toolbar narrower than one row needs; the
    // controls then wrap.
    return {0, FNeededHeight};
}

// The needed height is recorded for any alignment, as the size hints report it, but the toolbar
// resizes itself only when aligned to the top or bottom.
void TWPToolbar::SetNeededHeight(int32_t h) {
    FNeededHeight = h;
    if (h == height() || (FAlign != alTop && FAlign != alBottom)) return;
    resize(width(), h);
    // The parent's layout makes room for the new height.
    updateGeometry();
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

void TWPToolbar::ArrangeControls() {
    if (!FLayoutAllowed) return;
    // The bevels and the top margin form one inset that also serves at the left, right and bottom.
    // A bevel width of 1 with an outer bevel and no margin gives m = 2, so the first control
    // starts at 4, 4.
    const int m = BevelWidth() + (BevelOuter() != bvNone ? BevelWidth() : 0) + FMarginTop;
    const int W = width();
    const int gap = FWidthBetweenGroups;
    int x = m + 2;
    int y = m + 2;
    int h = 0;
    auto wrap = [&] {
        y += h + 2;
        h = 0;
    };
    std::vector<QWidget*> kids;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden() && !w->isWindow())
            kids.push_back(w);
    // The group of the last button placed; -1 before any.
    int mark = -1;

    if (FStringMode) {
        for (const QPointer<QWidget>& ptr : FConfigList) {
            QWidget* c = ptr.data();
            if (!c || c->isHidden()) continue;
            const bool combo = qobject_cast<QComboBox*>(c) != nullptr;
            if (!combo && !IsNamelessButton(c)) continue;
            int wd = c->width();
            // A control without a width gets a usable one: 100 for a combo box, a square for a
            // button.
            if (wd == 0) {
                wd = combo ? 100 : c->height();
                c->resize(wd, c->height());
            }
            // The gap is added before the test for a new row, so a control that wraps starts at
            // the left edge without it.
            if (auto* child = dynamic_cast<TWPToolChild*>(c)) x += child->AddSpace * gap;
            if (x + wd > W - m && x > 4) {
                wrap();
                x = m + 2;
            }
            h = std::max(h, c->height());
            c->move(x, y);
            x += wd + FButtonDistance;
        }
    } else {
        // The top of the row's first combo box, which the boxes after it share so that they line
        // up. -1 means that the next box computes it anew.
        int t = -1;
        for (QWidget* c : kids) {
            if (!qobject_cast<QComboBox*>(c)) continue;
            const int wd = c->width();
            if (x + wd > W - m && x > 4) {
                wrap();
                x = m + 2;
                t = -1;
            }
            h = std::max(h, c->height());
            int e = c->height();
            // A box may report less height than its items need, so the larger value is used for
            // centring. With a button height of 25, a box of 21 and y = 4, the top is 4 - 1 + 2 =
            // 5.
            if (auto* tool = dynamic_cast<TWPTBCustomCombo*>(c))
                e = std::max(e, tool->ItemHeight() + 4);
            int top;
            if (t >= 0)
                top = t;
            else if (e < FButtonHeight)
                top = y - 1 + (FButtonHeight - e) / 2;
            else
                top = y - 1;
            t = top;
            c->move(x, top);
            x += wd + FButtonDistance;
        }
        // g is the group of the last button, s the index where the current group began, and k the
        // number of group starts that still permit moving a group to a new row.
        int g = -1;
        int s = -1;
        int k = 1;
        for (size_t i = 0; i < kids.size(); ++i) {
            QWidget* c = kids[i];
            if (!IsNamelessButton(c)) continue;
            auto* b = static_cast<TWPSpeedButton*>(c);
            const int wd = b->width();
            if (g == -1) g = b->GroupIndex();
            // The group distance is included because the button may still be shifted by it below.
            if (x + wd + gap > W - m && x > 4) {
                wrap();
                x = m;
                g = -1;
                // With W = 100, m = 2, a gap of 8 and buttons 25 wide, one button of a first group
                // and two of a second fit. The third of the second group doesn't, so the loop goes
                // back to s and places that group again from x = 2 on the next row. Setting k to 0
                // prevents a group wider than a row from being restarted forever; it simply wraps.
                if (FKeepGroupsTogether && k > 0 && s > 0) {
                    // The group that does not fit starts the new row whole.
                    i = size_t(s);
                    k = 0;
                    --i;
                    continue;
                }
            }
            h = std::max(h, b->height());
            // Group numbers in the same block of 256 count as one group. The test on x avoids a
            // gap at the start of a row.
            if (b->GroupIndex() / 256 != g / 256 && x > 10) {
                x += gap;
                g = b->GroupIndex();
                s = int(i);
                ++k;
            }
            b->move(x, y);
            x += wd + FButtonDistance;
        }
        // Lets a named speed button that follows know whether it continues the last group.
        mark = g;
    }

    // Foreign controls follow, in child order.
    for (QWidget* c : kids) {
        if (qobject_cast<QComboBox*>(c) || IsNamelessButton(c)) continue;
        const int wd = c->width();
        if (x + wd > W - m && x > 4) {
            wrap();
            x = m + FButtonDistance;
        }
        h = std::max(h, c->height());
        if (auto* b = dynamic_cast<TWPSpeedButton*>(c);
            b && b->GroupIndex() / 256 != mark / 256 && x > 10) {
            x += gap;
            mark = b->GroupIndex();
        }
        // A lower control is centred on the button height, not on the tallest control of the row:
        // with 25 and a height of 21 it sits 2 pixels down.
        const int top = c->height() < FButtonHeight ? y + (FButtonHeight - c->height()) / 2 : y;
        c->move(x, top);
        x += wd;
    }
    // One row of buttons 25 high with m = 2 and no bottom margin needs 4 + 25 + 0 + 2 + 2 = 33.
    SetNeededHeight(y + h + FMarginBottom + m + 2);
}

} // namespace verbora
