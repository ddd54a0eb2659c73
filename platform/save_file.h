#pragma once
// The one way this program replaces a file: the new bytes go to a
// temporary file of our own beside the target, "<target>.XXXXXX.kesto-save"
// (six random letters or digits), created exclusively; only when every
// byte is written and on disk is it renamed over the target. A failed or
// abandoned save removes the temporary file and leaves the target as it was.
//
// The suffix is what lets a later save tell the leftover of a save that was
// killed between writing and renaming from a user's own files: a file named
// "brief.rtf.backup" or "brief.rtf.Xy12ab" beside "brief.rtf" is never ours.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace kesto::platform {

inline constexpr char kSaveFileSuffix[] = ".kesto-save";

class SaveFile final : public QIODevice {
public:
    explicit SaveFile(const QString& target);
    ~SaveFile() override; // an uncommitted save is cancelled
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // The file this save replaces (a symbolic link's target when the name
    // is a link, so that the link stays).
    QString fileName() const { return FTarget; }
    // The temporary file while the save is open, empty otherwise.
    QString temporaryName() const { return FTemp; }

    // Only QIODevice::WriteOnly (with or without Truncate/Text) is taken.
    bool open(OpenMode mode) override;
    // Writes what is buffered; false (and the save failed) on a write error.
    bool flush();
    // Every byte to disk, then the temporary file takes the target's name.
    // False, with the target unchanged and errorString() saying why, when
    // any write failed or the rename is refused.
    bool commit();
    // Drops the temporary file; the target stays as it was.
    void cancelWriting();
    // Whether a write has failed since open.
    bool failed() const { return FFailed; }

    qint64 size() const override;
    bool seek(qint64 pos) override;
    void close() override; // cancels: a save ends with commit()

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool WriteOut(const char* data, qint64 size);
    void Fail(const QString& why);
    void Discard();

    QString FTarget;
    QString FTemp;
    int FFd = -1;
    bool FFailed = false;
    QByteArray FBuffer;
};

// A save killed between writing and renaming leaves its new file under the
// temporary name for ever (complete, or cut where the kill struck). Every
// save holds an exclusive lock on its temporary file from its creation to
// the rename, and the system drops the lock of a killed process: a
// leftover nobody holds is abandoned, whatever its age.
//
// The abandoned leftovers of an existing target (only names of the exact
// form "<target>.XXXXXX.kesto-save"), newest first.
QStringList AbandonedSaves(const QString& target);
// Removes the abandoned leftovers of the target but `keep`; a save under
// way keeps its file. Answers how many went. Every SaveFile calls this for
// its target when it opens, so a document has at most one leftover besides
// the file of a save under way.
int RemoveSaveLeftovers(const QString& target, const QString& keep = {});
// The leftovers of that form beside the target, held or not.
QStringList SaveLeftovers(const QString& target);

} // namespace kesto::platform
