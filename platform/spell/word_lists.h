#pragma once
// The user's files of the spell checker: the word list (one word a line)
// and the learning dictionary (a word, a tab and its correction, one pair
// a line), both UTF-8. Lines that are no UTF-8 text, too long or empty are
// skipped and counted: a file with skipped lines is never written back, so
// that nothing the user had is lost.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace kesto::platform {

// Word lists are small; anything larger is not one of ours.
inline constexpr qint64 kMaxWordListFileSize = 8 * 1024 * 1024;

struct TUserWordList {
    QStringList Words;
    int SkippedLines = 0;
};
TUserWordList ParseUserWordList(QByteArrayView bytes);
QByteArray UserWordListBytes(const QStringList& words);

struct TCorrectionPairs {
    std::vector<std::pair<QString, QString>> Pairs;
    int SkippedLines = 0;
};
TCorrectionPairs ParseLearningDictionary(QByteArrayView bytes);
QByteArray LearningDictionaryBytes(const std::vector<std::pair<QString, QString>>& pairs);

enum class WordFileLoad {
    Ok,
    Missing,    // no file yet: an empty list that may be written
    Unreadable, // a folder, no right, too large, or bytes that are no text
};
// Reads a word file; `bytes` holds its contents only for Ok.
WordFileLoad LoadWordFile(const QString& path, QByteArray& bytes);
// Writes through a temporary file beside it (the folder is made when
// missing); false when that fails, the old file then unchanged.
bool SaveWordFile(const QString& path, const QByteArray& bytes);

} // namespace kesto::platform
