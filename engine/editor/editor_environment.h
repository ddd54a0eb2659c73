#pragma once
// TVerboraEnviroment: the one global environment of the editors. Beyond the
// basic environment's registries it holds the reference devices all
// measuring relies on, so that layout is the same on every machine and at
// every zoom, and the hooks the accessories' dialogs ask before they run.
#include "engine/document/environment.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace verbora {

class TWPCustomRtfEdit;
enum TWPStartSpellcheckMode : int;

// Raised when a screen reference is asked for while the environment is locked.
inline constexpr char kMsgEnvironmentLocked[] =
    "failed GetScreenReference() - the global environment has been locked!";
// The printer name that asks for no printer context at all.
inline constexpr char kNoPrinterName[] = "none";
// The screen reference's resolution outside the new screen-resolution mode.
inline constexpr int32_t kDefaultScreenReferenceResolution = 600;
// In the new mode the reference resolves the screen's dots eight times.
inline constexpr int32_t kNewScreenResFactor = 8;

// The engine's screen-resolution mode: a global switch. Switched, the next
// screen reference is made anew at the other resolution.
bool& WPUseNewScreenRes();

// What the environment asks of the system's printers. The system's answer
// comes from Qt's printer list; tests install their own.
class TWPPrinterQuery {
public:
    virtual ~TWPPrinterQuery() = default;
    // The printers the system lists.
    virtual QStringList PrinterNames() const = 0;
    // The printer used when none is named; empty when there is none.
    virtual QString DefaultPrinterName() const = 0;
    // Dots per inch of a listed printer; false when it cannot be asked.
    virtual bool PrinterResolution(const QString& Name, int32_t& DpiX, int32_t& DpiY) const = 0;
};
TWPPrinterQuery& WPSystemPrinterQuery();

using TWPBeforeExecuteDialogEvent = std::function<void(
    void* Sender, TWPCustomRtfEdit* Editor, bool& Allow, QObject* Form, QObject* Dialog)>;
using TWPBeforeShowDialogEvent =
    std::function<void(void* Sender, TWPCustomRtfEdit* Editor, QObject* Form, QObject* DialogCtrl)>;

class TVerboraEnviroment : public TVerboraBasicEnviroment {
public:
    TVerboraEnviroment();
    ~TVerboraEnviroment() override;

    // The shared screen reference, made on first need at ScreenResolution;
    // made anew after the screen-resolution mode switched.
    kesto::platform::MeasureDevice* GetScreenReference() override;
    // The printer reference, prepared on first need; the screen reference
    // when no printer can be used.
    kesto::platform::MeasureDevice* GetPrinterReference() override;
    // The screen reference's resolution, also before it is made: format
    // tables set up before the first measuring take the resolution the
    // reference will have, so every document formats alike.
    int32_t GetScreenCanvasPX() override;
    int32_t GetScreenCanvasPY() override;
    // The printer reference's resolution, also before it is made: asking
    // prepares it, as measuring on it would.
    int32_t GetPrinterCanvasPX() override;
    int32_t GetPrinterCanvasPY() override;

    // The resolution the screen reference is made at: with the new
    // screen-resolution mode the screen's dots per inch x 8, else 600,
    // unless a value was set. 0 keeps the screen's own dots per inch; 1440
    // measures in twips.
    int32_t ScreenResolution() const;
    // A set value holds for the next reference made (the present one is
    // given up).
    void SetScreenResolution(int32_t value);

    // Prepares the printer reference for the named printer (empty: the
    // current one). The printer values start as the screen values; "none"
    // (any case) makes no printer context.
    void PreparePrinterReference(const QString& PrinterName = QString());
    // Gives the printer context up (the values stay).
    void ReleasePrinterReference();
    bool HasPrinterReference() const { return bool(FPrinterDevice); }
    const QString& WPPrinterName() const { return FWPPrinterName; }
    // The printer query used (nullptr: the system's); not owned.
    void SetPrinterQuery(const TWPPrinterQuery* query) { FPrinterQuery = query; }

    // Fires BeforeExecuteDialog with Allow initially true; its answer.
    bool MayOpenDialog(TWPCustomRtfEdit* Editor, QObject* Dialog, QObject* Form);
    // Fires BeforeShowDialog.
    void DoBeforeShow(TWPCustomRtfEdit* Editor, QObject* DialogCtrl, QObject* Form);
    // Offered to hosts; the system sets neither.
    QObject* FindDialog() const { return FFindDialog; }
    QObject* ReplaceDialog() const { return FReplaceDialog; }
    void SetFindDialog(QObject* value) { FFindDialog = value; }
    void SetReplaceDialog(QObject* value) { FReplaceDialog = value; }

    TWPBeforeExecuteDialogEvent BeforeExecuteDialog;
    TWPBeforeShowDialogEvent BeforeShowDialog;
    // The spell checker's answer to an editor's StartSpellCheck when the
    // editor's host does not answer; the spell-check coupling sets it.
    std::function<void(TWPCustomRtfEdit* Editor, TWPStartSpellcheckMode Mode)>
        SpellEngine_OnStartSpellcheck;
    // The spell-check coupling that set the hook; it clears both.
    QObject* SpellEngine = nullptr;

    // The resolutions of the references made; zero until one is made (the
    // Get functions answer the resolution they will have).
    int32_t ScreenCanvasPX = 0;
    int32_t ScreenCanvasPY = 0;
    int32_t PrinterCanvasPX = 0;
    int32_t PrinterCanvasPY = 0;
    bool FNoPrinterInstalled = true;
    // The screen-resolution mode the present screen reference was made in.
    bool bWPUseNewScreenRes = false;
    // The editor that had the focus last (dialogs work on it); an editor
    // clears it when it goes.
    TWPCustomRtfEdit* LastFocusedEditor = nullptr;

private:
    void GiveUpScreenReference();
    // The resolution the next screen reference is made at.
    int32_t ReferenceResolution() const;
    // A screen reference is held, made in the present resolution mode.
    bool ScreenReferenceCurrent() const;
    // Prepares the printer reference unless it is prepared or cannot be
    // (the environment is locked before any screen reference was made).
    bool PrinterValuesKnown();
    const TWPPrinterQuery& PrinterQuery() const;

    std::unique_ptr<kesto::platform::MeasureDevice> FScreenDevice;
    std::unique_ptr<kesto::platform::MeasureDevice> FPrinterDevice;
    // References given up stay alive with the environment: engines and
    // measuring objects may still hold the pointer they were handed.
    std::vector<std::unique_ptr<kesto::platform::MeasureDevice>> FRetiredDevices;
    std::optional<int32_t> FScreenResolution;
    const TWPPrinterQuery* FPrinterQuery = nullptr;
    QString FWPPrinterName;
    bool FPrinterPrepared = false;
    QObject* FFindDialog = nullptr;
    QObject* FReplaceDialog = nullptr;
};

// The global environment when it is the editors' one, else nullptr.
TVerboraEnviroment* GlobalEditorEnvironment();

} // namespace verbora
