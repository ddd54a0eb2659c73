#pragma once
// What Debian's PDF tools say about a PDF file: qpdf --check for the file's
// structure, pdfinfo for the pages and their sizes, pdftotext for the text,
// pdffonts for the fonts, qpdf --json for the objects, pdfimages for the
// images and PDFBox's Preflight for the PDF/A-1b rules.
// Tests of every PDF the program writes look at it through these.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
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

struct PdfPage {
    double Width = 0, Height = 0; // points
};

// The pages with their sizes; empty when pdfinfo cannot read the file.
inline std::vector<PdfPage> PdfPages(const QString& file) {
    std::vector<PdfPage> pages;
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

// The text of the file as a reader of another make reads it (PyMuPDF, from
// Debian's python3-fitz): -1 as ExitCode when it is not installed.
inline TToolRun PdfTextByMuPdf(const QString& file) {
    return RunTool(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys, fitz\n"
                                   "d = fitz.open(sys.argv[1])\n"
                                   "sys.stdout.buffer.write(''.join(p.get_text() for p in d)"
                                   ".encode('utf-8'))\n"),
                    file});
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

// A word as pdftotext -bbox lays it out: its page (0 the first) and its
// box in points from the page's top left.
struct TPdfWord {
    int Page = 0;
    QString Text;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    double PageHeight = 0;
};

// The first word of the list that reads exactly `text`, if any.
inline std::optional<TPdfWord> FindPdfWord(const std::vector<TPdfWord>& words,
                                           const QString& text) {
    for (const TPdfWord& w : words)
        if (w.Text == text) return w;
    return std::nullopt;
}

// Every word of the file with its box; empty when pdftotext cannot read it.
inline std::vector<TPdfWord> PdfWords(const QString& file) {
    std::vector<TPdfWord> words;
    const TToolRun r =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    if (r.ExitCode != 0) return words;
    static const QRegularExpression item(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|"
                       "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int page = -1;
    double height = 0;
    for (auto it = item.globalMatch(r.Output); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty()) {
            ++page;
            height = m.captured(2).toDouble();
            continue;
        }
        QString text = m.captured(7);
        text.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""));
        words.push_back({page, text, m.captured(3).toDouble(), m.captured(4).toDouble(),
                         m.captured(5).toDouble(), m.captured(6).toDouble(), height});
    }
    return words;
}

struct TPdfFont {
    QString Name, Type, Encoding;
    bool Embedded = false, Subset = false, Unicode = false;
};

// The fonts pdffonts lists; empty when it cannot read the file.
inline std::vector<TPdfFont> PdfFonts(const QString& file) {
    std::vector<TPdfFont> fonts;
    const TToolRun r = RunTool(QStringLiteral("pdffonts"), {file});
    if (r.ExitCode != 0) return fonts;
    const QStringList lines = r.Output.split(QLatin1Char('\n'));
    // name, type (may hold spaces), encoding, emb, sub, uni, object, id.
    static const QRegularExpression row(QStringLiteral(
        "^(\\S+)\\s+(.+?)\\s+(\\S+)\\s+(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const auto m = row.match(lines[i]);
        if (!m.hasMatch()) continue;
        fonts.push_back(
            {m.captured(1), m.captured(2), m.captured(3), m.captured(4) == QLatin1String("yes"),
             m.captured(5) == QLatin1String("yes"), m.captured(6) == QLatin1String("yes")});
    }
    return fonts;
}

// The faces a PDF uses without their subsets' tags, sorted and joined by
// ", " (empty when pdffonts cannot read the file).
inline std::string PdfFaceNames(const QString& file) {
    QStringList names;
    for (const TPdfFont& f : PdfFonts(file))
        names << f.Name.mid(f.Name.indexOf(QLatin1Char('+')) + 1);
    names.sort();
    names.removeDuplicates();
    return names.join(QStringLiteral(", ")).toStdString();
}

// The file's objects as qpdf --json gives them (JSON version 2): the
// object "obj:N 0 R" -> {"value": ...} or {"stream": {"dict": ...}}. Empty
// when qpdf cannot read the file.
inline QJsonObject PdfObjects(const QString& file) {
    const TToolRun r = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"),
                                                        QStringLiteral("--json-key=qpdf"), file});
    if (r.ExitCode != 0 && r.ExitCode != 3) return {};
    const QJsonObject root = QJsonDocument::fromJson(r.Output.toUtf8()).object();
    const QJsonArray qpdf = root.value(QStringLiteral("qpdf")).toArray();
    return qpdf.size() > 1 ? qpdf.at(1).toObject() : QJsonObject();
}

// Every dictionary (stream dictionaries too) of the file.
inline std::vector<QJsonObject> Dicts(const QJsonObject& objects) {
    std::vector<QJsonObject> out;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        out.push_back(o.contains(QStringLiteral("value"))
                          ? o.value(QStringLiteral("value")).toObject()
                          : o.value(QStringLiteral("stream"))
                                .toObject()
                                .value(QStringLiteral("dict"))
                                .toObject());
    }
    return out;
}

// The lines of pdfimages -list after its two header lines.
inline QStringList PdfImageList(const QString& file) {
    const TToolRun r = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
    if (r.ExitCode != 0) return {};
    QStringList lines = r.Output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(2);
}

// PDFBox's Preflight (libpdfbox2-java) on the PDF/A-1b rules. Exit code 0:
// valid; -1 with a reason in Output when Java or the jars are missing.
inline TToolRun ValidatePdfA1b(const QString& file) {
    const QString dir = QStringLiteral("/usr/share/java/");
    QStringList jars;
    for (const char* jar : {"preflight", "pdfbox2", "fontbox2", "xmpbox", "commons-logging",
                            "javax.activation", "jaxb-api"}) {
        const QString path = dir + QLatin1String(jar) + QStringLiteral(".jar");
        if (!QFile::exists(path)) return {-1, QStringLiteral("missing ") + path};
        jars << path;
    }
    return RunTool(QStringLiteral("java"),
                   {QStringLiteral("-cp"), jars.join(QLatin1Char(':')),
                    QStringLiteral("org.apache.pdfbox.preflight.Validator_A1b"), file});
}

} // namespace kesto::test
