#pragma once
// Helpers of the style collection tests: the editing and format units for
// the life of a test, editors whose paragraph styles are set up in code,
// and the files of a scratch folder.
#include "engine/accessories/style_collection.h"
#include "engine/document/document_collection.h"
#include "engine/editor/editor_startup.h"
#include "engine/editor/rtf_edit.h"
#include "engine/formats/formats_startup.h"
#include "engine/model/rtf_props.h"
#include "engine/model/style_sheet.h"
#include "engine/model/text_style.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verbora::testing {

class StyleUnits {
public:
    StyleUnits() {
        VerboraEditingEngineStartup();
        VerboraFormatsStartup();
    }
    ~StyleUnits() {
        VerboraFormatsShutdown();
        VerboraEditingEngineShutdown();
    }
    StyleUnits(const StyleUnits&) = delete;
    StyleUnits& operator=(const StyleUnits&) = delete;
};

inline TWPRTFStyleCollection* TableOf(TWPCustomRtfEdit& e) {
    return e.GetRTData()->RTFProps()->ParStyles();
}

// The paragraph style of that name in the editor's table, made when missing.
inline TWPTextStyle* EditorStyle(TWPCustomRtfEdit& e, const QString& name) {
    return TableOf(e)->Add(name)->TextStyle();
}

inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The value lines of a style, each ended by CR LF.
inline QString LinesOf(const TWPParStyle* s) {
    if (!s) return QStringLiteral("<none>");
    QString text;
    for (int i = 0; i < s->Values().Count(); ++i)
        text += s->Values().Strings(i) + QLatin1String("\r\n");
    return text;
}

} // namespace verbora::testing
