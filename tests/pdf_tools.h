#pragma once
// What Debian's PDF tools say about a PDF file: qpdf --check for the file's
// structure, pdfinfo for the pages and their sizes, pdftotext for the text.
// Tests of every PDF the program writes look at it through these.
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace kesto::test {

struct TToolRun {
    int ExitCode = -1; // -1: the tool could not run
    QString Output;
};

inline TToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    TToolRun r;
    if (!p.waitForStarted() || !p.waitForFinished(60000)) return r;
    r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Output = QString::fromUtf8(p.readAll());
    return r;
}

// True when qpdf finds no error (warnings count as errors here).
inline bool PdfChecks(const QString& file, QString* report = nullptr) {
    const TToolRun r = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (report) *report = r.Output;
    return r.ExitCode == 0;
}

struct TPdfPage {
    double Width = 0, Height = 0; // points
};

// The pages with their sizes; empty when pdfinfo cannot read the file.
inline std::vector<TPdfPage> PdfPages(const QString& file) {
    std::vector<TPdfPage> pages;
    const TToolRun r = RunTool(QStringLiteral("pdfinfo"), {file});
    if (r.ExitCode != 0) return pages;
    static const QRegularExpression count(QStringLiteral("^Pages:\\s+(\\d+)"),
                                          QRegularExpression::MultilineOption);
    const auto m = count.match(r.Output);
    if (!m.hasMatch()) return pages;
    const int n = m.captured(1).toInt();
    const TToolRun sizes =
        RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                            QStringLiteral("-l"), QString::number(n), file});
    static const QRegularExpression size(
        QStringLiteral("^Page\\s+\\d+\\s+size:\\s+([\\d.]+) x ([\\d.]+) pts"),
        QRegularExpression::MultilineOption);
    for (auto it = size.globalMatch(sizes.Output); it.hasNext();) {
        const auto s = it.next();
        pages.push_back({s.captured(1).toDouble(), s.captured(2).toDouble()});
    }
    return pages;
}

// The text of the file, pages separated by form feeds.
inline QString PdfText(const QString& file) {
    const TToolRun r = RunTool(QStringLiteral("pdftotext"),
                               {QStringLiteral("-layout"), file, QStringLiteral("-")});
    return r.ExitCode == 0 ? r.Output : QString();
}

// The value of one pdfinfo line ("Title", "Producer", ...).
inline QString PdfInfoValue(const QString& file, const QString& key) {
    const TToolRun r = RunTool(QStringLiteral("pdfinfo"), {file});
    const QRegularExpression line(QStringLiteral("^") + QRegularExpression::escape(key) +
                                      QStringLiteral(":\\s*(.*)$"),
                                  QRegularExpression::MultilineOption);
    const auto m = line.match(r.Output);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

} // namespace kesto::test
