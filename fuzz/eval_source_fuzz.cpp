// Parses and evaluates any text with the evaluator. Lines beginning "#m "
// are macro lines, "#v " variable lines, "#a " database aliases; the rest
// is the source. Loops yield to a hook that aborts after a bound, database
// commands are answered, so every input must end without a crash, with
// bounded memory and with the engine usable afterwards. Message and input
// boxes ("showmessage", "input", "RememberBox") go to a presenter that shows
// nothing and cancels every input box.
#include "engine/merge/eval_engine.h"
#include "engine/merge/merge_startup.h"
#include "platform/widgets/message_box.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace verbora;

namespace {

class QuietPresenter : public kesto::platform::TMessagePresenter {
public:
    void ShowPlainMessage(const QString&) override {}
    void ShowErrorMessage(const QString&) override {}
    bool AskYesNo(const QString&, const QString&) override { return false; }
    bool InputQuery(QWidget*, const QString&, const QString&, QString&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = [] {
        VerboraMergeStartup();
        static QuietPresenter presenter;
        kesto::platform::SetMessagePresenter(&presenter);
        return true;
    }();
    (void)once;
    if (size > 4096) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TWPCustomEvalEngine e;
    QStringList source, variables;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("#m ")))
            e.Macros << line.mid(3);
        else if (line.startsWith(QLatin1String("#v ")))
            variables << line.mid(3);
        else if (line.startsWith(QLatin1String("#a ")))
            e.DBAliases << line.mid(3);
        else
            source << line;
    }
    int passes = 0;
    e.OnProcessMessages = [&](TWPCustomEvalEngine* x) {
        if (++passes >= 50) x->Abort();
    };
    e.OnDBCommand = [](TWPCustomEvalEngine*, const QString&, TWPDatabaseCommand c,
                       TWPEvalFunction*& f) {
        if (c == wpdField)
            f->SetStringValue(QStringLiteral("12"));
        else
            f->SetBoolValue(c != wpdEOF);
    };
    e.SetVariables(variables);
    const QString program = source.join(QLatin1Char('\n'));
    for (int kind = 0; kind < 4; ++kind) {
        passes = 0;
        try {
            switch (kind) {
            case 0:
                e.EvaluateAsString(program);
                break;
            case 1:
                e.EvaluateAsFloat(program);
                break;
            case 2:
                e.EvaluateAsBool(program, false);
                break;
            default:
                e.Execute(program);
                if (e.FormulaStart()) e.FormulaStart()->Execute();
                break;
            }
        } catch (const kesto::platform::EWPException&) {
            // the evaluator's faults are reported, never a crash
        }
        if (passes > 50) std::abort();
    }
    // The engine stays usable after any fault.
    if (e.EvaluateAsString(QStringLiteral("1+1")) != QStringLiteral("2")) std::abort();
    return 0;
}
