#pragma once
// The logical structure of a tagged PDF as a reader follows it, checked
// against the pages' content: the tree from the catalog's StructTreeRoot
// (every element's /P its parent), the marked content each element owns
// (bare MCIDs on the element's /Pg, or reference dictionaries), the parent
// tree of each page, and the marked-content operators of the content
// streams (balanced; no content of an element inside an artifact or inside
// another element's content), and every operator that puts something on
// the page (text, paths painted, pictures and forms, shadings) inside an
// element's marked content or an artifact. Read through qpdf --json with
// the streams decoded.
#include "pdf_tools.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kesto::test {

struct TPdfStructure {
    bool Read = false;                // qpdf read the file and it has a structure tree
    QStringList Roles;                // the elements' /S in tree order, "/Document" first
    QStringList Paths;                // per element the roles down to it ("/Document/L/LI")
    int MarkedContent = 0;            // sequences with an MCID in the pages' content
    int Artifacts = 0;                // artifact sequences in the pages' content
    std::vector<int> ElementsPerPage; // elements owning content on each page
    int Unmarked = 0;                 // operators drawing outside marked content
    QStringList Alts;                 // the /Alt of every Figure, "" for none
    int ObjectRefs = 0;               // annotations the tree names (OBJR kids)
    // The marked content the elements own as (page index, MCID), in the
    // order a reader follows the tree.
    std::vector<std::pair<int, int>> ReadingOrder;
    QStringList Errors; // every mismatch found, empty for a sound file
};

namespace structure_detail {

inline QJsonValue Resolve(const QJsonObject& objects, const QJsonValue& v) {
    if (!v.isString() || !v.toString().endsWith(QStringLiteral(" R"))) return v;
    const QJsonObject o = objects.value(QStringLiteral("obj:") + v.toString()).toObject();
    if (o.contains(QStringLiteral("value"))) return o.value(QStringLiteral("value"));
    return o.value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict"));
}

inline QByteArray StreamData(const QJsonObject& objects, const QString& ref) {
    const QJsonObject s = objects.value(QStringLiteral("obj:") + ref)
                              .toObject()
                              .value(QStringLiteral("stream"))
                              .toObject();
    return QByteArray::fromBase64(s.value(QStringLiteral("data")).toString().toLatin1());
}

// The tokens of a content stream; strings become "(" and "<".
inline std::vector<QByteArray> Tokens(const QByteArray& d) {
    std::vector<QByteArray> out;
    auto delimiter = [](char c) {
        return c == '/' || c == '[' || c == ']' || c == '(' || c == ')' || c == '<' || c == '>' ||
               c == '{' || c == '}' || c == '%';
    };
    auto space = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
    };
    qsizetype i = 0;
    const qsizetype n = d.size();
    while (i < n) {
        const char c = d[i];
        if (space(c)) {
            ++i;
        } else if (c == '%') {
            while (i < n && d[i] != '\n' && d[i] != '\r')
                ++i;
        } else if (c == '(') {
            int depth = 1;
            ++i;
            while (i < n && depth > 0) {
                if (d[i] == '\\') {
                    i += 2;
                    continue;
                }
                if (d[i] == '(') ++depth;
                if (d[i] == ')') --depth;
                ++i;
            }
            out.push_back("(");
        } else if (c == '<' && i + 1 < n && d[i + 1] == '<') {
            out.push_back("<<");
            i += 2;
        } else if (c == '>' && i + 1 < n && d[i + 1] == '>') {
            out.push_back(">>");
            i += 2;
        } else if (c == '<') {
            while (i < n && d[i] != '>')
                ++i;
            ++i;
            out.push_back("<");
        } else if (c == '[' || c == ']') {
            out.push_back(QByteArray(1, c));
            ++i;
        } else {
            qsizetype j = i + 1;
            while (j < n && !space(d[j]) && !delimiter(d[j]))
                ++j;
            out.push_back(d.mid(i, j - i));
            i = j;
        }
    }
    return out;
}

// The operators that put something on the page.
inline bool Draws(const QByteArray& op) {
    static const QSet<QByteArray> ops = {"Tj", "TJ", "'", "\"", "Do", "sh", "BI", "S",
                                         "s",  "f",  "F", "f*", "B",  "B*", "b",  "b*"};
    return ops.contains(op);
}

// The objects of a file as qpdf's JSON gives them (streams decoded) and its
// catalog, and qpdf's header of that JSON where `header` is given; false for
// a file qpdf cannot read or one without a structure tree.
inline bool ReadTaggedFile(const QString& file, QJsonObject& objects, QJsonObject& catalog,
                           QJsonValue* header = nullptr) {
    const TToolRun r = RunTool(QStringLiteral("qpdf"),
                               {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                                QStringLiteral("--json-stream-data=inline"),
                                QStringLiteral("--decode-level=generalized"), file});
    if (r.ExitCode != 0 && r.ExitCode != 3) return false;
    const QJsonArray qpdf =
        QJsonDocument::fromJson(r.Output.toUtf8()).object().value(QStringLiteral("qpdf")).toArray();
    if (qpdf.size() < 2) return false;
    objects = qpdf.at(1).toObject();
    if (header) *header = qpdf.at(0);
    const QJsonObject trailer = objects.value(QStringLiteral("trailer"))
                                    .toObject()
                                    .value(QStringLiteral("value"))
                                    .toObject();
    catalog = Resolve(objects, trailer.value(QStringLiteral("/Root"))).toObject();
    return catalog.contains(QStringLiteral("/StructTreeRoot"));
}

} // namespace structure_detail

inline TPdfStructure PdfStructure(const QString& file) {
    using namespace structure_detail;
    TPdfStructure s;
    QJsonObject objects, catalog;
    if (!ReadTaggedFile(file, objects, catalog)) return s;
    auto get = [&](const QJsonValue& v) { return Resolve(objects, v); };
    s.Read = true;

    // The pages in order, by their references.
    QStringList pages;
    std::function<void(const QJsonValue&, int)> pageWalk = [&](const QJsonValue& node, int depth) {
        const QJsonObject d = get(node).toObject();
        if (depth > 32) return;
        if (d.value(QStringLiteral("/Type")).toString() == QStringLiteral("/Pages")) {
            for (const QJsonValue k : d.value(QStringLiteral("/Kids")).toArray())
                pageWalk(k, depth + 1);
        } else {
            pages << node.toString();
        }
    };
    pageWalk(catalog.value(QStringLiteral("/Pages")), 0);
    s.ElementsPerPage.assign(size_t(pages.size()), 0);
    QHash<QString, int> pageIndex;
    for (qsizetype i = 0; i < pages.size(); ++i)
        pageIndex.insert(pages[i], int(i));

    // The tree: who owns which (page, MCID).
    QMap<QPair<QString, int>, QString> owner;
    QMap<QString, QString> annotationOwner; // annotation -> element naming it
    const QJsonObject root = get(catalog.value(QStringLiteral("/StructTreeRoot"))).toObject();
    int visited = 0;
    QStringList path; // the roles from the top down to the element being read
    std::function<void(const QString&, const QString&, int)> element = [&](const QString& ref,
                                                                           const QString& parent,
                                                                           int depth) {
        if (++visited > 1000000 || depth > 200) {
            s.Errors << QStringLiteral("the tree does not end");
            return;
        }
        const QJsonObject e = get(ref).toObject();
        if (e.isEmpty()) {
            s.Errors << ref + QStringLiteral(" is no element");
            return;
        }
        s.Roles << e.value(QStringLiteral("/S")).toString();
        path << s.Roles.back();
        s.Paths << path.join(QString());
        if (s.Roles.back() == QStringLiteral("/Figure"))
            s.Alts << e.value(QStringLiteral("/Alt")).toString();
        if (e.value(QStringLiteral("/P")).toString() != parent)
            s.Errors << ref + QStringLiteral(": /P ") + e.value(QStringLiteral("/P")).toString() +
                            QStringLiteral(" is not its parent ") + parent;
        const QString pg = e.value(QStringLiteral("/Pg")).toString();
        QJsonValue k = e.value(QStringLiteral("/K"));
        const QJsonArray kids = k.isArray() ? k.toArray() : QJsonArray{k};
        QSet<QString> pagesOwned, annotationPages;
        for (const QJsonValue kid : kids) {
            QPair<QString, int> key;
            if (kid.isDouble()) {
                if (pg.isEmpty()) {
                    s.Errors << ref + QStringLiteral(": an MCID without /Pg");
                    continue;
                }
                key = {pg, kid.toInt()};
            } else if (kid.isString()) {
                element(kid.toString(), ref, depth + 1);
                continue;
            } else if (kid.isObject()) {
                const QJsonObject mcr = kid.toObject();
                // An annotation (a link, a form field) as the element's kid.
                if (mcr.value(QStringLiteral("/Type")).toString() == QStringLiteral("/OBJR")) {
                    const QString annot = mcr.value(QStringLiteral("/Obj")).toString();
                    if (get(annot).toObject().isEmpty())
                        s.Errors << ref + QStringLiteral(": an OBJR naming no object");
                    if (annotationOwner.contains(annot))
                        s.Errors << annot + QStringLiteral(" is named by two elements");
                    annotationOwner.insert(annot, ref);
                    annotationPages.insert(
                        get(annot).toObject().value(QStringLiteral("/P")).toString());
                    ++s.ObjectRefs;
                    continue;
                }
                if (mcr.value(QStringLiteral("/Type")).toString() != QStringLiteral("/MCR")) {
                    s.Errors << ref + QStringLiteral(": a kid that is neither element nor MCR");
                    continue;
                }
                key = {mcr.contains(QStringLiteral("/Pg"))
                           ? mcr.value(QStringLiteral("/Pg")).toString()
                           : pg,
                       mcr.value(QStringLiteral("/MCID")).toInt()};
            } else {
                continue;
            }
            if (owner.contains(key))
                s.Errors
                    << QStringLiteral("MCID %1 of %2 owned twice").arg(key.second).arg(key.first);
            owner.insert(key, ref);
            pagesOwned.insert(key.first);
            s.ReadingOrder.emplace_back(pageIndex.value(key.first, -1), key.second);
        }
        path.removeLast();
        // The page an element names is one it has something on.
        if (!pg.isEmpty() && !pagesOwned.contains(pg) && !annotationPages.contains(pg))
            s.Errors << ref + QStringLiteral(": /Pg ") + pg +
                            QStringLiteral(" names a page it has nothing on");
        for (const QString& p : pagesOwned) {
            const int i = pageIndex.value(p, -1);
            if (i < 0)
                s.Errors << ref + QStringLiteral(" owns content of ") + p +
                                QStringLiteral(", no page");
            else
                ++s.ElementsPerPage[size_t(i)];
        }
    };
    const QJsonValue top = root.value(QStringLiteral("/K"));
    const QString rootRef = catalog.value(QStringLiteral("/StructTreeRoot")).toString();
    for (const QJsonValue k : top.isArray() ? top.toArray() : QJsonArray{top})
        element(k.toString(), rootRef, 0);

    // The parent tree: one node of /Nums, or a number tree whose leaves
    // hold the keys within their /Limits.
    std::map<int, QJsonArray> parentTree;
    QJsonArray nums;
    std::function<void(const QJsonValue&, int)> numberTree = [&](const QJsonValue& ref, int depth) {
        const QJsonObject node = get(ref).toObject();
        if (depth > 32) return;
        const QJsonArray limits = node.value(QStringLiteral("/Limits")).toArray();
        if (depth > 0 && limits.size() != 2)
            s.Errors << ref.toString() + QStringLiteral(": a parent tree node without /Limits");
        for (const QJsonValue kid : node.value(QStringLiteral("/Kids")).toArray())
            numberTree(kid, depth + 1);
        const QJsonArray leaf = node.value(QStringLiteral("/Nums")).toArray();
        for (qsizetype i = 0; i + 1 < leaf.size(); i += 2) {
            const int key = leaf.at(i).toInt();
            if (limits.size() == 2 && (key < limits.at(0).toInt() || key > limits.at(1).toInt()))
                s.Errors << ref.toString() +
                                QStringLiteral(": key %1 outside its /Limits").arg(key);
            nums << leaf.at(i) << leaf.at(i + 1);
        }
    };
    numberTree(root.value(QStringLiteral("/ParentTree")), 0);
    std::map<int, QString> annotationParents;
    for (qsizetype i = 0; i + 1 < nums.size(); i += 2) {
        parentTree[nums.at(i).toInt()] = get(nums.at(i + 1)).toArray();
        // An annotation's key names its element itself, no array.
        if (!get(nums.at(i + 1)).isArray())
            annotationParents[nums.at(i).toInt()] = nums.at(i + 1).toString();
    }
    // Every annotation the tree names has the key of its element; an
    // annotation of a page that the tree leaves out is outside the
    // structure a reader follows.
    for (const QString& p : pages) {
        const QJsonValue annots = get(p).toObject().value(QStringLiteral("/Annots"));
        for (const QJsonValue a : get(annots).toArray()) {
            const QString ref = a.toString();
            const QJsonObject d = get(a).toObject();
            const QString type = d.value(QStringLiteral("/Subtype")).toString();
            if (type != QStringLiteral("/Link") && type != QStringLiteral("/Widget")) continue;
            if (!annotationOwner.contains(ref)) {
                s.Errors << ref + QStringLiteral(" (") + type +
                                QStringLiteral(") is in no element of the tree");
                continue;
            }
            if (!d.contains(QStringLiteral("/StructParent"))) {
                s.Errors << ref + QStringLiteral(" has no /StructParent");
                continue;
            }
            const int key = d.value(QStringLiteral("/StructParent")).toInt();
            if (annotationParents[key] != annotationOwner.value(ref))
                s.Errors << ref + QStringLiteral(": the parent tree names ") +
                                annotationParents[key] + QStringLiteral(", the tree ") +
                                annotationOwner.value(ref);
        }
    }

    // The content of every page.
    QSet<QPair<QString, int>> drawn;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QJsonObject page = get(pages[p]).toObject();
        const QJsonValue contents = page.value(QStringLiteral("/Contents"));
        QByteArray data;
        for (const QJsonValue c : contents.isArray() ? contents.toArray() : QJsonArray{contents})
            data += StreamData(objects, c.toString()) + '\n';
        const std::vector<QByteArray> t = Tokens(data);
        enum Kind { Artifact, Content, Other };
        std::vector<Kind> open;
        std::vector<int> mcids;
        bool strayReported = false;
        const QString where = QStringLiteral("page %1: ").arg(p + 1);
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] == "BMC" && i >= 1) {
                open.push_back(t[i - 1] == "/Artifact" ? Artifact : Other);
                if (open.back() == Artifact) ++s.Artifacts;
            } else if (t[i] == "BDC" && i >= 2) {
                // The tag, then an inline dictionary or a resource name.
                size_t j = i - 1;
                int mcid = -1;
                if (t[j] == ">>") {
                    while (j > 0 && t[j] != "<<") {
                        if (t[j] == "/MCID" && j + 1 < i) mcid = t[j + 1].toInt();
                        --j;
                    }
                }
                const QByteArray tag = j >= 1 ? t[j - 1] : QByteArray();
                if (mcid >= 0) {
                    for (Kind k : open)
                        if (k != Other)
                            s.Errors
                                << where + QStringLiteral("MCID %1 inside %2")
                                               .arg(mcid)
                                               .arg(k == Artifact
                                                        ? QStringLiteral("an artifact")
                                                        : QStringLiteral("other marked content"));
                    mcids.push_back(mcid);
                    drawn.insert({pages[p], mcid});
                    ++s.MarkedContent;
                    open.push_back(Content);
                } else {
                    open.push_back(tag == "/Artifact" ? Artifact : Other);
                    if (open.back() == Artifact) ++s.Artifacts;
                }
            } else if (t[i] == "EMC") {
                if (open.empty())
                    s.Errors << where + QStringLiteral("EMC without a begin");
                else
                    open.pop_back();
            } else if (Draws(t[i]) &&
                       std::none_of(open.begin(), open.end(), [](Kind k) { return k != Other; })) {
                // Reported once per page: one stray rule is as wrong as many.
                if (++s.Unmarked && !strayReported)
                    s.Errors << where + QString::fromLatin1(t[i]) +
                                    QStringLiteral(" outside marked content and artifacts");
                strayReported = true;
            }
        }
        if (!open.empty())
            s.Errors << where + QStringLiteral("%1 sequences left open").arg(open.size());
        if (mcids.empty()) continue;
        if (!page.contains(QStringLiteral("/StructParents"))) {
            s.Errors << where + QStringLiteral("marked content but no /StructParents");
            continue;
        }
        const auto it = parentTree.find(page.value(QStringLiteral("/StructParents")).toInt());
        if (it == parentTree.end()) {
            s.Errors << where + QStringLiteral("no entry in the parent tree");
            continue;
        }
        const QJsonArray parents = it->second;
        std::vector<int> sorted = mcids;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i] != int(i)) {
                s.Errors << where +
                                QStringLiteral("the MCIDs are not 0 to %1").arg(sorted.size() - 1);
                break;
            }
        if (qsizetype(sorted.size()) != parents.size())
            s.Errors << where + QStringLiteral("%1 MCIDs, %2 parents")
                                    .arg(sorted.size())
                                    .arg(parents.size());
        for (int m : mcids) {
            const QString o = owner.value({pages[p], m});
            if (o.isEmpty())
                s.Errors << where + QStringLiteral("MCID %1 belongs to no element").arg(m);
            else if (m < parents.size() && parents.at(m).toString() != o)
                s.Errors << where + QStringLiteral("MCID %1: the parent tree names %2, the tree %3")
                                        .arg(m)
                                        .arg(parents.at(m).toString(), o);
        }
    }
    for (auto it = owner.constBegin(); it != owner.constEnd(); ++it)
        if (!drawn.contains(it.key()))
            s.Errors << it.value() + QStringLiteral(" owns MCID %1 of %2, which no content has")
                                         .arg(it.key().second)
                                         .arg(it.key().first);
    return s;
}

} // namespace kesto::test
