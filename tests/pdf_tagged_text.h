#pragma once
// The text of a tagged PDF as a screen reader speaks it, against the text
// on its pages. The tagged text: the structure tree walked in order from
// the catalog's StructTreeRoot, each element's marked content (its MCIDs
// on their pages) read from the content streams and decoded through the
// fonts' ToUnicode maps. The page text: pdftotext's (in its reading order,
// line by line as laid out and in the content's order), read from a copy of
// the file whose artifacts draw no text (their text-showing operators and
// the forms and pictures they place are taken out, everything else stays,
// so that the page's state and positions do not change). A file whose
// structure leaves text out, holds it twice or in another order than the
// pages show it gives two different texts.
#include "pdf_structure.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <vector>

namespace kesto::test {

struct TPdfTaggedText {
    bool Read = false;     // qpdf read the file and it has a structure tree
    QString Tagged;        // the elements' text in the tree's order
    QString Page;          // pdftotext's text of the pages, artifacts left out
    QString PageLayout;    // the same line by line as laid out (pdftotext -layout)
    QString PageRaw;       // the same in the order of the content (pdftotext -raw)
    QStringList Artifacts; // the text of each artifact that has text, for a look
    QStringList Errors;    // what could not be read
};

// The text without any white space: line breaks, the spaces pdftotext
// puts between words and columns, and the blanks a content stream draws
// or leaves out are not what is compared; a no-break space (a note's
// number and its text) is a blank as well.
inline QString WithoutSpace(QString s) {
    s.remove(
        QRegularExpression(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption));
    return s;
}

namespace tagged_text_detail {

// A token of a content stream or character map; strings keep their bytes.
struct TToken {
    enum Kind { Operator, Name, Number, String, ArrayOpen, ArrayClose, DictOpen, DictClose };
    Kind kind = Operator;
    QByteArray value; // the operator, the name with its slash, the number, the string's bytes
    qsizetype begin = 0, end = 0;
};

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline std::vector<TToken> Tokenize(const QByteArray& d) {
    std::vector<TToken> out;
    auto space = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
    };
    auto delimiter = [](char c) {
        return c == '/' || c == '[' || c == ']' || c == '(' || c == ')' || c == '<' || c == '>' ||
               c == '{' || c == '}' || c == '%';
    };
    const qsizetype n = d.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = d[i];
        TToken t;
        t.begin = i;
        if (space(c)) {
            ++i;
            continue;
        }
        if (c == '%') {
            while (i < n && d[i] != '\n' && d[i] != '\r')
                ++i;
            continue;
        }
        if (c == '(') {
            int depth = 1;
            ++i;
            while (i < n) {
                char ch = d[i++];
                if (ch == '\\' && i < n) {
                    const char e = d[i++];
                    switch (e) {
                    case 'n':
                        t.value += '\n';
                        break;
                    case 'r':
                        t.value += '\r';
                        break;
                    case 't':
                        t.value += '\t';
                        break;
                    case 'b':
                        t.value += '\b';
                        break;
                    case 'f':
                        t.value += '\f';
                        break;
                    case '\r':
                        if (i < n && d[i] == '\n') ++i;
                        break;
                    case '\n':
                        break;
                    default:
                        if (e >= '0' && e <= '7') {
                            int v = e - '0';
                            for (int k = 0; k < 2 && i < n && d[i] >= '0' && d[i] <= '7'; ++k)
                                v = v * 8 + (d[i++] - '0');
                            t.value += char(v & 0xFF);
                        } else {
                            t.value += e;
                        }
                    }
                    continue;
                }
                if (ch == '(') ++depth;
                if (ch == ')' && --depth == 0) break;
                t.value += ch;
            }
            t.kind = TToken::String;
        } else if (c == '<' && i + 1 < n && d[i + 1] == '<') {
            t.kind = TToken::DictOpen;
            i += 2;
        } else if (c == '>' && i + 1 < n && d[i + 1] == '>') {
            t.kind = TToken::DictClose;
            i += 2;
        } else if (c == '<') {
            ++i;
            int high = -1;
            while (i < n && d[i] != '>') {
                const int v = HexDigit(d[i++]);
                if (v < 0) continue;
                if (high < 0) {
                    high = v;
                } else {
                    t.value += char(high * 16 + v);
                    high = -1;
                }
            }
            if (high >= 0) t.value += char(high * 16);
            ++i;
            t.kind = TToken::String;
        } else if (c == '[' || c == ']') {
            t.kind = c == '[' ? TToken::ArrayOpen : TToken::ArrayClose;
            ++i;
        } else {
            qsizetype j = i + 1;
            while (j < n && !space(d[j]) && !delimiter(d[j]))
                ++j;
            t.value = d.mid(i, j - i);
            t.kind = c == '/' ? TToken::Name
                     : (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.'
                         ? TToken::Number
                         : TToken::Operator;
            i = j;
        }
        t.end = i;
        out.push_back(std::move(t));
    }
    return out;
}

inline uint32_t CodeOf(const QByteArray& bytes) {
    uint32_t v = 0;
    for (char c : bytes)
        v = (v << 8) | uint8_t(c);
    return v;
}

inline QString Utf16(const QByteArray& bytes) {
    QString s;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        s += QChar(char16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1])));
    return s;
}

// A font's codes to their text, from its ToUnicode map.
struct TUnicodeMap {
    int CodeBytes = 1;
    QHash<uint32_t, QString> Texts;
    bool Known = false;

    QString Decode(const QByteArray& s) const {
        QString out;
        for (qsizetype i = 0; i + CodeBytes <= s.size(); i += CodeBytes) {
            const uint32_t code = CodeOf(s.mid(i, CodeBytes));
            if (Known)
                out += Texts.value(code, QString(QChar(0xFFFD)));
            else
                out += QChar(char16_t(code));
        }
        return out;
    }
};

inline TUnicodeMap ParseToUnicode(const QByteArray& cmap) {
    TUnicodeMap m;
    m.Known = true;
    const std::vector<TToken> t = Tokenize(cmap);
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind != TToken::Operator) continue;
        if (t[i].value == "begincodespacerange" && i + 1 < t.size() &&
            t[i + 1].kind == TToken::String)
            m.CodeBytes = std::max<int>(1, int(t[i + 1].value.size()));
        if (t[i].value == "beginbfchar") {
            size_t j = i + 1;
            for (; j + 1 < t.size() && t[j].kind == TToken::String; j += 2)
                m.Texts.insert(CodeOf(t[j].value), Utf16(t[j + 1].value));
            i = j;
        } else if (t[i].value == "beginbfrange") {
            size_t j = i + 1;
            while (j + 2 < t.size() && t[j].kind == TToken::String) {
                const uint32_t lo = CodeOf(t[j].value), hi = CodeOf(t[j + 1].value);
                if (hi < lo || hi - lo > 0xFFFF) break;
                if (t[j + 2].kind == TToken::String) {
                    QString first = Utf16(t[j + 2].value);
                    for (uint32_t c = lo; c <= hi && !first.isEmpty(); ++c) {
                        m.Texts.insert(c, first);
                        first.back() = QChar(char16_t(first.back().unicode() + 1));
                    }
                    j += 3;
                } else if (t[j + 2].kind == TToken::ArrayOpen) {
                    size_t k = j + 3;
                    for (uint32_t c = lo; k < t.size() && t[k].kind == TToken::String; ++c, ++k)
                        if (c <= hi) m.Texts.insert(c, Utf16(t[k].value));
                    j = k + 1;
                } else {
                    break;
                }
            }
            i = j;
        }
    }
    return m;
}

} // namespace tagged_text_detail

inline TPdfTaggedText PdfTaggedText(const QString& file) {
    using namespace structure_detail;
    using namespace tagged_text_detail;
    TPdfTaggedText s;
    QJsonObject objects, catalog;
    QJsonValue qpdfHeader;
    if (!ReadTaggedFile(file, objects, catalog, &qpdfHeader)) return s;
    auto get = [&](const QJsonValue& v) { return Resolve(objects, v); };
    s.Read = true;

    // The pages in order, each with the resources it has or inherits.
    QStringList pages;
    std::vector<QJsonObject> pageResources;
    std::function<void(const QJsonValue&, const QJsonObject&, int)> pageWalk =
        [&](const QJsonValue& node, const QJsonObject& inherited, int depth) {
            const QJsonObject d = get(node).toObject();
            if (depth > 32) return;
            const QJsonObject res = d.contains(QStringLiteral("/Resources"))
                                        ? get(d.value(QStringLiteral("/Resources"))).toObject()
                                        : inherited;
            if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Pages")) {
                for (const QJsonValue k : d.value(QStringLiteral("/Kids")).toArray())
                    pageWalk(k, res, depth + 1);
            } else {
                pages << node.toString();
                pageResources.push_back(res);
            }
        };
    pageWalk(catalog.value(QStringLiteral("/Pages")), QJsonObject(), 0);

    // The fonts' maps, by font object (or by resource name where the font
    // is a direct dictionary).
    QHash<QString, TUnicodeMap> maps;
    auto fontMap = [&](const QJsonObject& resources, const QByteArray& name) -> TUnicodeMap {
        const QJsonObject fonts = get(resources.value(QStringLiteral("/Font"))).toObject();
        const QJsonValue ref = fonts.value(QString::fromLatin1(name));
        const QString key = ref.isString() ? ref.toString() : QString::fromLatin1(name);
        const auto it = maps.constFind(key);
        if (it != maps.constEnd()) return *it;
        const QJsonObject font = get(ref).toObject();
        TUnicodeMap m;
        const QJsonValue toUnicode = font.value(QStringLiteral("/ToUnicode"));
        if (toUnicode.isString()) {
            m = ParseToUnicode(StreamData(objects, toUnicode.toString()));
        } else {
            s.Errors << QStringLiteral("font ") + QString::fromLatin1(name) +
                            QStringLiteral(" has no ToUnicode map");
            m.CodeBytes =
                font.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Type0") ? 2
                                                                                              : 1;
        }
        maps.insert(key, m);
        return m;
    };

    // Reads one content stream: the text of every MCID of the page and of
    // every artifact; with `strip`, the stream without the artifacts' text,
    // forms and pictures.
    std::map<QPair<int, int>, QString> mcidText;
    struct TMark {
        bool artifact = false;
        int mcid = -1;
    };
    std::function<void(const QByteArray&, const QJsonObject&, int, std::vector<TMark>&, QString&,
                       QByteArray*, int)>
        read = [&](const QByteArray& data, const QJsonObject& resources, int page,
                   std::vector<TMark>& marks, QString& artifactText, QByteArray* strip, int depth) {
            const std::vector<TToken> t = Tokenize(data);
            QByteArray font;
            qsizetype copied = 0;
            size_t operands = 0; // index of the first operand of the next operator
            auto inArtifact = [&] {
                for (const TMark& m : marks)
                    if (m.artifact) return true;
                return false;
            };
            auto drop = [&](size_t from, size_t to, const QByteArray& instead) {
                if (!strip) return;
                *strip += data.mid(copied, t[from].begin - copied);
                *strip += instead;
                copied = t[to].end;
            };
            auto shown = [&](const QString& text) {
                for (auto m = marks.rbegin(); m != marks.rend(); ++m) {
                    if (m->artifact) {
                        artifactText += text;
                        return;
                    }
                    if (m->mcid >= 0) {
                        mcidText[{page, m->mcid}] += text;
                        return;
                    }
                }
            };
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i].kind != TToken::Operator) continue;
                const QByteArray& op = t[i].value;
                if (op == "BMC" || op == "BDC") {
                    TMark m;
                    // The tag, then a dictionary or a resource name.
                    size_t tag = operands;
                    m.artifact = tag < i && t[tag].value == "/Artifact";
                    for (size_t k = operands; k + 1 < i; ++k)
                        if (t[k].kind == TToken::Name && t[k].value == "/MCID" &&
                            t[k + 1].kind == TToken::Number)
                            m.mcid = t[k + 1].value.toInt();
                    if (m.artifact && !inArtifact()) artifactText.clear();
                    marks.push_back(m);
                } else if (op == "EMC") {
                    if (!marks.empty()) {
                        const bool artifact = marks.back().artifact;
                        marks.pop_back();
                        if (artifact && !inArtifact() && !WithoutSpace(artifactText).isEmpty())
                            s.Artifacts << artifactText;
                    }
                } else if (op == "Tf" && i >= 2 && t[i - 2].kind == TToken::Name) {
                    font = t[i - 2].value;
                } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
                    const TUnicodeMap m = fontMap(resources, font);
                    QString text;
                    for (size_t k = operands; k < i; ++k)
                        if (t[k].kind == TToken::String) text += m.Decode(t[k].value);
                    shown(text);
                    if (inArtifact())
                        drop(operands, i, op == "Tj" || op == "TJ" ? QByteArray() : "T*");
                } else if (op == "Do" && i >= 1 && t[i - 1].kind == TToken::Name) {
                    const QJsonObject xobjects =
                        get(resources.value(QStringLiteral("/XObject"))).toObject();
                    const QJsonValue ref = xobjects.value(QString::fromLatin1(t[i - 1].value));
                    const QJsonObject x = get(ref).toObject();
                    if (x.value(QStringLiteral("/Subtype")).toString() == QStringLiteral("/Form") &&
                        ref.isString() && depth < 8) {
                        const QJsonObject formResources =
                            x.contains(QStringLiteral("/Resources"))
                                ? get(x.value(QStringLiteral("/Resources"))).toObject()
                                : resources;
                        read(StreamData(objects, ref.toString()), formResources, page, marks,
                             artifactText, nullptr, depth + 1);
                    }
                    if (inArtifact()) drop(operands, i, QByteArray());
                }
                operands = i + 1;
            }
            if (strip) *strip += data.mid(copied);
        };

    // Every page once: the MCIDs' text, and the page without its
    // artifacts' drawing for pdftotext.
    QJsonObject update;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QJsonObject page = get(pages[p]).toObject();
        const QJsonValue contents = page.value(QStringLiteral("/Contents"));
        std::vector<TMark> marks;
        QString artifactText;
        for (const QJsonValue c : contents.isArray() ? contents.toArray() : QJsonArray{contents}) {
            QByteArray stripped;
            read(StreamData(objects, c.toString()), pageResources[size_t(p)], int(p), marks,
                 artifactText, &stripped, 0);
            QJsonObject stream;
            stream.insert(QStringLiteral("data"), QString::fromLatin1(stripped.toBase64()));
            stream.insert(QStringLiteral("dict"), QJsonObject());
            QJsonObject entry;
            entry.insert(QStringLiteral("stream"), stream);
            update.insert(QStringLiteral("obj:") + c.toString(), entry);
        }
    }

    // The tree in order.
    int visited = 0;
    std::function<void(const QString&, int)> element = [&](const QString& ref, int depth) {
        if (++visited > 1000000 || depth > 200) return;
        const QJsonObject e = get(ref).toObject();
        const int pg = int(pages.indexOf(e.value(QStringLiteral("/Pg")).toString()));
        const QJsonValue k = e.value(QStringLiteral("/K"));
        for (const QJsonValue kid : k.isArray() ? k.toArray() : QJsonArray{k}) {
            if (kid.isDouble()) {
                const auto it = mcidText.find({pg, kid.toInt()});
                if (it != mcidText.end()) s.Tagged += it->second;
            } else if (kid.isString()) {
                element(kid.toString(), depth + 1);
            } else if (kid.isObject()) {
                const QJsonObject mcr = kid.toObject();
                if (mcr.value(QStringLiteral("/Type")).toString() != QStringLiteral("/MCR"))
                    continue;
                const int p = mcr.contains(QStringLiteral("/Pg"))
                                  ? int(pages.indexOf(mcr.value(QStringLiteral("/Pg")).toString()))
                                  : pg;
                const auto it = mcidText.find({p, mcr.value(QStringLiteral("/MCID")).toInt()});
                if (it != mcidText.end()) s.Tagged += it->second;
            }
        }
    };
    const QJsonObject root = get(catalog.value(QStringLiteral("/StructTreeRoot"))).toObject();
    const QJsonValue top = root.value(QStringLiteral("/K"));
    for (const QJsonValue k : top.isArray() ? top.toArray() : QJsonArray{top})
        element(k.toString(), 0);

    // The copy without the artifacts' drawing, read by pdftotext.
    QTemporaryDir dir;
    const QString json = dir.filePath(QStringLiteral("update.json"));
    const QString copy = dir.filePath(QStringLiteral("content.pdf"));
    {
        QFile f(json);
        if (!f.open(QIODevice::WriteOnly)) {
            s.Errors << QStringLiteral("no temporary file");
            return s;
        }
        QJsonArray doc{qpdfHeader, update};
        QJsonObject top;
        top.insert(QStringLiteral("qpdf"), doc);
        f.write(QJsonDocument(top).toJson(QJsonDocument::Compact));
    }
    const TToolRun u =
        RunTool(QStringLiteral("qpdf"), {QStringLiteral("--update-from-json=") + json, file, copy});
    if (u.ExitCode != 0 && u.ExitCode != 3) {
        s.Errors << QStringLiteral("qpdf --update-from-json: ") + u.Output;
        return s;
    }
    const TToolRun text = RunTool(QStringLiteral("pdftotext"), {copy, QStringLiteral("-")});
    if (text.ExitCode != 0) s.Errors << QStringLiteral("pdftotext: ") + text.Output;
    s.Page = text.Output;
    const TToolRun raw =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), copy, QStringLiteral("-")});
    s.PageRaw = raw.Output;
    const TToolRun layout = RunTool(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-layout"), copy, QStringLiteral("-")});
    s.PageLayout = layout.Output;
    return s;
}

} // namespace kesto::test
