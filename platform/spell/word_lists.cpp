/*
 * Turns the bytes of the user's two spelling files into lists and back, and reads and writes those
 * bytes on disk. Parsing stays apart from file access: LoadWordFile hands out raw bytes, both
 * parsers share one line splitter and one test for words, and the writers give back the line form
 * the parsers read. A parser does not fail as a whole; lines it rejects are counted in
 * SkippedLines, which a caller has to check before saving over the file.
 */
#include "platform/spell/word_lists.h"

#include "platform/save_file.h"
#include "platform/spell/spell_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace kesto::platform {

namespace {

// Calls f(text) for every line that is UTF-8 text; counts the others.
template <class F> int ForEachTextLine(QByteArrayView bytes, F&& f) {
    int skipped = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // A last line without a line feed runs to the end of the bytes; start then lies past the
        // size and ends the loop.
        if (end < 0) end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r')) line.chop(1);
        // Blank lines are passed over uncounted, so they alone leave the result at 0.
        if (line.trimmed().isEmpty()) continue;
        // A fresh stateless decoder for each line keeps a broken sequence from spilling into the
        // next one, and a sequence cut off at the line's end is an error.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decode(line);
        if (decode.hasError() || text.contains(QChar(0))) {
            ++skipped;
            continue;
        }
        if (!f(text.trimmed())) ++skipped;
    }
    return skipped;
}

// A word has a letter or digit and no control or byte-order mark in it
// (the latter would be lost when the list is read back).
bool IsWordText(const QString& w) {
    if (w.isEmpty() || w.size() > kMaxSpellWordLength) return false;
    bool letter = false;
    for (QChar c : w) {
        if (c.category() == QChar::Other_Control || c == QChar(0xFEFF)) return false;
        letter = letter || c.isLetterOrNumber();
    }
    return letter;
}

} // namespace

TUserWordList ParseUserWordList(QByteArrayView bytes) {
    TUserWordList list;
    list.SkippedLines = ForEachTextLine(bytes, [&](const QString& w) {
        if (!IsWordText(w)) return false;
        // A repeated word is dropped but still accepted: it must not count as skipped, as nothing
        // is lost by it.
        if (!list.Words.contains(w)) list.Words << w;
        return true;
    });
    return list;
}

QByteArray UserWordListBytes(const QStringList& words) {
    QByteArray out;
    for (const QString& w : words)
        out += w.toUtf8() + '\n';
    return out;
}

TCorrectionPairs ParseLearningDictionary(QByteArrayView bytes) {
    TCorrectionPairs pairs;
    pairs.SkippedLines = ForEachTextLine(bytes, [&](const QString& line) {
        const qsizetype tab = line.indexOf(u'\t');
        // The line arrives trimmed, so "teh" followed by a lone tab has no tab left and is
        // rejected. A second tab ends up in the correction, where IsWordText refuses it as a
        // control character.
        if (tab <= 0) return false;
        const QString word = line.left(tab).trimmed();
        const QString correction = line.mid(tab + 1).trimmed();
        if (!IsWordText(word) || !IsWordText(correction)) return false;
        for (auto& p : pairs.Pairs)
            if (p.first == word) {
                // The last line for a word wins but keeps the first one's place: a=b, c=d, a=e
                // gives a=e, c=d.
                p.second = correction;
                return true;
            }
        pairs.Pairs.emplace_back(word, correction);
        return true;
    });
    return pairs;
}

QByteArray LearningDictionaryBytes(const std::vector<std::pair<QString, QString>>& pairs) {
    QByteArray out;
    for (const auto& [word, correction] : pairs)
        out += word.toUtf8() + '\t' + correction.toUtf8() + '\n';
    return out;
}

WordFileLoad LoadWordFile(const QString& path, QByteArray& bytes) {
    bytes.clear();
    const QFileInfo info(path);
    // A link whose target is gone does not "exist" either; it must come out as Unreadable, since
    // Missing would allow writing there.
    if (!info.exists() && !info.isSymLink()) return WordFileLoad::Missing;
    if (!info.isFile() || info.size() > kMaxWordListFileSize) return WordFileLoad::Unreadable;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return WordFileLoad::Unreadable;
    // One byte more than the limit is asked for, so that a file that grew after the size check is
    // still noticed.
    QByteArray data = f.read(kMaxWordListFileSize + 1);
    if (data.size() > kMaxWordListFileSize || data.contains('\0')) return WordFileLoad::Unreadable;
    bytes = std::move(data);
    return WordFileLoad::Ok;
}

bool SaveWordFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    SaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // A short write counts as a failure, and returning before commit() is what leaves the old file
    // in place.
    if (out.write(bytes) != bytes.size()) return false;
    return out.commit();
}

} // namespace kesto::platform
