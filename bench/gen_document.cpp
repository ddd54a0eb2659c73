// Writes the generated document of the whole-process benchmark twice:
// as RTF made directly by the generator (no engine code) and in the native
// format through the engine's registered writer.
//
//   gen_document OUTDIR [PARAGRAPHS]     (2,500 paragraphs: about 300 pages)
//
// Files: OUTDIR/school-N.rtf and OUTDIR/school-N.verbora.
#include "bench_app.h"
#include "school_document.h"

#include "engine/document/document_collection.h"
#include "engine/document/document_startup.h"
#include "engine/formats/formats_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

using namespace verbora;

// Checks the arguments, writes the RTF bytes first, then builds a document with the same paragraph
// count in memory and saves it through SaveToStream. The exit code is 2 for bad arguments or
// folder, 1 when a file cannot be written, and 0 once both paths are printed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_document OUTDIR [PARAGRAPHS]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text such as "abc", which the test below rejects together with negative
    // counts.
    const int paragraphs = argc > 2 ? std::atoi(argv[2]) : 2500;
    // The count is tested first, so a bad one creates no folder; mkpath also succeeds when the
    // folder exists.
    if (paragraphs <= 0 || !QDir().mkpath(dir)) {
        std::fprintf(stderr, "gen_document: bad paragraph count or folder\n");
        return 2;
    }
    const QString base = QDir(dir).filePath(QStringLiteral("school-%1").arg(paragraphs));

    QFile rtf(base + QStringLiteral(".rtf"));
    if (!rtf.open(QIODevice::WriteOnly) || rtf.write(bench::SchoolRtf(paragraphs)) < 0) {
        std::fprintf(stderr, "gen_document: cannot write %s\n", qPrintable(rtf.fileName()));
        return 1;
    }
    rtf.close();

    int rc = 0;
    {
        // Declared before doc and so destroyed after it; the block ends both while app still
        // exists.
        const bench::StartedUnits units{{VerboraDocumentStartup, VerboraDocumentShutdown},
                                        {VerboraFormatsStartup, VerboraFormatsShutdown}};
        TWPRTFDataCollectionBase doc;
        doc.MakeRTFProps();
        bench::FillSchoolDocument(doc, paragraphs);
        QFile native(base + QStringLiteral(".verbora"));
        if (!native.open(QIODevice::WriteOnly) ||
            !doc.SaveToStream(&native, QStringLiteral("VERBORA"))) {
            std::fprintf(stderr, "gen_document: cannot write %s\n", qPrintable(native.fileName()));
            // Kept in rc rather than returned, so the block closes normally; the RTF file already
            // written stays.
            rc = 1;
        }
    }
    if (rc == 0) std::printf("%s.rtf\n%s.verbora\n", qPrintable(base), qPrintable(base));
    return rc;
}
