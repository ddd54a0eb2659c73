#pragma once
// TVerboraBasicEnviroment: the engine-wide registry of classes the engine
// does not know by name (format readers and writers, embedded-object
// classes, paragraph in-place editors). Units register their classes at
// start-up; the engine finds them only through the global environment.
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace verbora {

// One registered class: its name and the factory that makes an instance.
// The factory's argument and result are those of the kind of class.
struct TVerboraClassEntry {
    QString ClassName;
    std::function<void*(void*)> Create;
};

class TVerboraBasicEnviroment {
public:
    TVerboraBasicEnviroment() = default;
    virtual ~TVerboraBasicEnviroment() = default;
    TVerboraBasicEnviroment(const TVerboraBasicEnviroment&) = delete;
    TVerboraBasicEnviroment& operator=(const TVerboraBasicEnviroment&) = delete;

    void RegisterReader(const TVerboraClassEntry& entry) { FReaderList.push_back(entry); }
    void RegisterWriter(const TVerboraClassEntry& entry) { FWriterList.push_back(entry); }
    void RegisterWPObject(const TVerboraClassEntry& entry) { FWPObjectList.push_back(entry); }
    // Removes every entry of that class name.
    void UnRegisterWPObject(const QString& className);
    bool HasWPObject(const QString& className) const;
    const std::vector<TVerboraClassEntry>& ReaderList() const { return FReaderList; }
    const std::vector<TVerboraClassEntry>& WriterList() const { return FWriterList; }
    const std::vector<TVerboraClassEntry>& WPObjectList() const { return FWPObjectList; }

    // Resolutions of the reference devices; the base answers the engine's
    // screen resolution.
    virtual int32_t GetScreenCanvasPX() { return 96; }
    virtual int32_t GetScreenCanvasPY() { return 96; }
    virtual int32_t GetPrinterCanvasPX() { return 96; }
    virtual int32_t GetPrinterCanvasPY() { return 96; }

    bool LockedDC = false;
    int32_t CombinedPrintPageCount = 0;
    int32_t _globale_Printing = 0;

private:
    std::vector<TVerboraClassEntry> FReaderList;
    std::vector<TVerboraClassEntry> FWriterList;
    std::vector<TVerboraClassEntry> FWPObjectList;
};

} // namespace verbora
