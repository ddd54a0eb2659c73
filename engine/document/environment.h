#pragma once
// TVerboraBasicEnviroment: the engine-wide registry of classes the engine
// does not know by name (format readers and writers, embedded-object
// classes, paragraph in-place editors), and what all engines of the process
// share (reference canvases, the double buffer, the print-job state). Units
// register their classes at start-up; the engine finds them only here.
#include "engine/document/print_parameter.h"
#include "engine/model/environment_link.h"
#include "engine/model/inplace_editor_base.h"
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace verbora {

class TWPRTFDataCollectionBase;
class TWPRTFEngineBasis;
class TWPObject;
class TParagraph;
struct TVerboraReaderWriterClass;

// A class of embedded objects: its name, the class operation that tells
// whether it handles a file extension or class name, and its factory. The
// address of the entry is the class's identity.
struct TWPObjectClass {
    QString ClassName;
    std::function<bool(const QString& Extension)> UseForExtension;
    std::function<std::unique_ptr<TWPObject>(TWPRTFDataCollectionBase*)> Create;
};
// The base class of embedded objects, the answer for "TWPObject".
const TWPObjectClass* TWPObjectBaseClass();

// A class of paragraph in-place editors, found by its identifier.
using TVerboraEnviromentCreateObjectEvent =
    std::function<void(TWPRTFDataCollectionBase* RTFData, const QString& FileExtension,
                       const TWPObjectClass*& NewObjectClass)>;
using TWPEnviromentMailMergeGetTextEvent =
    std::function<void(void* Sender, const QString& inspname, void* MMInsertTextContents)>;

class TVerboraBasicEnviroment : public TWPEnvironmentLink {
public:
    TVerboraBasicEnviroment();
    virtual ~TVerboraBasicEnviroment();
    TVerboraBasicEnviroment(const TVerboraBasicEnviroment&) = delete;
    TVerboraBasicEnviroment& operator=(const TVerboraBasicEnviroment&) = delete;

    // Component loading finished: tells OnCreate.
    virtual void Loaded();
    // Takes the reader, writer and object lists and the two creation events
    // of another environment; anything else is ignored.
    virtual void Assign(const TVerboraBasicEnviroment* Source);

    void RegisterReader(std::initializer_list<const TVerboraReaderWriterClass*> AClasses);
    void RegisterWriter(std::initializer_list<const TVerboraReaderWriterClass*> AClasses);
    void RegisterWPObject(std::initializer_list<const TWPObjectClass*> AClasses);
    void RegisterParEditor(
        std::initializer_list<const TVerboraInplaceEditorAbstractBaseClass*> AClasses);
    // Each removes the first occurrence of each class given.
    void UnRegisterReader(std::initializer_list<const TVerboraReaderWriterClass*> AClasses);
    void UnRegisterWriter(std::initializer_list<const TVerboraReaderWriterClass*> AClasses);
    void UnRegisterWPObject(std::initializer_list<const TWPObjectClass*> AClasses);
    void UnRegisterParEditor(
        std::initializer_list<const TVerboraInplaceEditorAbstractBaseClass*> AClasses);

    const std::vector<const TVerboraReaderWriterClass*>& ReaderList() const { return FReaderList; }
    const std::vector<const TVerboraReaderWriterClass*>& WriterList() const { return FWriterList; }
    const std::vector<const TWPObjectClass*>& WPObjectList() const { return FWPObjectList; }
    const std::vector<const TVerboraInplaceEditorAbstractBaseClass*>& ParEditorList() const {
        return FParEditorList;
    }
    bool HasWPObject(const QString& className) const;

    const TVerboraInplaceEditorAbstractBaseClass* FindParEditor(const QString& InplaceClass) const;

    // Slots of the run-time environment; the base has no reference devices
    // and answers the engine's screen resolution.
    virtual kesto::platform::MeasureDevice* GetScreenReference() { return FScreenReference; }
    virtual kesto::platform::MeasureDevice* GetPrinterReference() { return FPrinterReference; }
    virtual int32_t GetScreenCanvasPX();
    virtual int32_t GetScreenCanvasPY();
    virtual int32_t GetPrinterCanvasPX();
    virtual int32_t GetPrinterCanvasPY();
    virtual const TWPObjectClass* GetWPObjectForExtension(TWPRTFDataCollectionBase* RTFData,
                                                          const QString& FileExtension);
    kesto::platform::MeasureDevice* ScreenReference() override { return GetScreenReference(); }
    // What format tables ask of their environment.
    bool PrintJobInProgress() const override { return _globale_Printing > 0; }
    bool PrintAllColorsBlack() const override {
        return (_globale_PrintOptions & (1u << wpAllColorsAreBlack)) != 0;
    }
    int32_t ScreenResolutionX() override { return GetScreenCanvasPX(); }
    int32_t ScreenResolutionY() override { return GetScreenCanvasPY(); }
    int32_t PrinterResolutionX() override { return GetPrinterCanvasPX(); }
    int32_t PrinterResolutionY() override { return GetPrinterCanvasPY(); }
    kesto::platform::MeasureDevice* PrinterReference() override { return GetPrinterReference(); }

    std::function<void(TVerboraBasicEnviroment* Sender)> OnCreate;
    TVerboraEnviromentCreateObjectEvent OnCreateObject;
    TWPEnviromentMailMergeGetTextEvent OnMailMergeGetText;

    bool LockedDC = false;
    int32_t CombinedPrintPageCount = 0;
    // The double buffer all editors share and the engine that painted into
    // it last.
    QImage _global_doublebuffer;
    TWPRTFEngineBasis* _global_doublebuffer_reference = nullptr;
    // The shared buffer for Engine, which becomes its user; TakenOver tells
    // that another engine painted into it last, so it holds nothing of
    // Engine's.
    QImage& SharedDoubleBuffer(const TWPRTFEngineBasis* Engine, bool& TakenOver);
    // Engine gives the buffer up (it goes, or paints into its own): the
    // next engine must not take what is in it for its own.
    void ReleaseSharedDoubleBuffer(const TWPRTFEngineBasis* Engine);
    int32_t _globale_Printing = 0;
    bool _globale_PrintingNeedEndPage = false;
    bool _globale_JustStartedPrinting = false;
    uint32_t _globale_PrintOptions = 0; // bits of TWPPrintOption
    int32_t _globale_PrintingPageNr = 0;
    bool _globale_InPrintPages = false;
    std::vector<uint16_t> _globale_PaperDEFCodes;
    std::vector<QPoint> _globale_PaperDEFSizes;
    uintptr_t _globale_LastInitPrinterHandle = 0;

protected:
    kesto::platform::MeasureDevice* FScreenReference = nullptr;
    kesto::platform::MeasureDevice* FPrinterReference = nullptr;

private:
    std::vector<const TVerboraReaderWriterClass*> FReaderList;
    std::vector<const TVerboraReaderWriterClass*> FWriterList;
    std::vector<const TWPObjectClass*> FWPObjectList;
    std::vector<const TVerboraInplaceEditorAbstractBaseClass*> FParEditorList;
};

// TReformatWorkObjects: header and footer rows the formatter meets while it
// lays out one table (rows not owned).
class TReformatWorkObjects {
public:
    std::vector<TParagraph*> HeaderList;
    std::vector<TParagraph*> FooterList;
    void Clear() {
        HeaderList.clear();
        FooterList.clear();
    }
};

} // namespace verbora
