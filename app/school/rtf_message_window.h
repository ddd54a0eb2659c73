#pragma once
// A document of the program's resources shown read-only, printable: the
// help of the text-module windows.
#include <QDialog>
#include <QString>

class QPushButton;

namespace verbora {
class ROZUrarEziz;
}

namespace kesto {

class TfrmKtRTFMessageVUV : public QDialog {
public:
    static inline const QString kDesignCaption = QStringLiteral(" Hinweis");

    explicit TfrmKtRTFMessageVUV(QWidget* parent = nullptr);
    ~TfrmKtRTFMessageVUV() override;
    // Loads the "DBDATA" resource ARTFResName and shows it modally; true
    // when closed with " Schließen" or Esc.
    bool execute(const QString& ARTFResName, const QString& ATitel);
    // The set-up of execute without showing: caption and document. False
    // (with a message shown, the editor empty) when the resource is
    // missing or cannot be read.
    bool Prepare(const QString& ARTFResName, const QString& ATitel);

    verbora::ROZUrarEziz* Editor() const { return FEditor; }
    QPushButton* btnSchliessen;
    QPushButton* btnDrucken;

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    verbora::ROZUrarEziz* FEditor;
};

// The help window with the resource's document, released afterwards.
void ShowResourceDocument(const QString& resourceName, const QString& title,
                          QWidget* owner = nullptr);

} // namespace kesto
