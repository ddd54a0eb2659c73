/*
 * Fills dialog texts from the localisation interface and leaves the existing wording wherever a
 * lookup fails or gives an empty text. LoadTabAndListTexts walks the form's tab and list widgets,
 * reads the name=value lines stored under each object name and picks values with ParamOf.
 * LoadFormText fetches one string for code that sets a text itself.
 */
#include "engine/accessories/form_texts.h"

#include "engine/accessories/localization_interface.h"

#include <QComboBox>
#include <QStringList>
#include <QTabWidget>

namespace verbora {

namespace {

// The value of "name=value" among the element's lines; empty when absent.
QString ParamOf(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        // Only the first = splits a line, so "c=Page = 1" asked for C yields "Page = 1"; a line
        // that starts with = has no name and is passed over.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

} // namespace

// formEntry is used as given here, while LoadFormText puts VRBDlg/ in front of its own.
void LoadTabAndListTexts(const QString& formEntry, QWidget* form) {
    TWPLocalizationInterface* loc = WPLocalizationInterface();
    if (!loc || !form) return;
    QStringList lines;
    int charset = 0;
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget* page = tabs->widget(i);
            if (page->objectName().isEmpty()) continue;
            if (!loc->LoadStrings(formEntry + QLatin1Char('/') + page->objectName(), lines,
                                  charset))
                continue;
            const QString caption = ParamOf(lines, QStringLiteral("C"));
            if (!caption.isEmpty()) tabs->setTabText(i, caption);
        }
    }
    for (QComboBox* list : form->findChildren<QComboBox*>()) {
        if (list->objectName().isEmpty()) continue;
        if (!loc->LoadStrings(formEntry + QLatin1Char('/') + list->objectName(), lines, charset))
            continue;
        for (int i = 0; i < list->count(); ++i) {
            const QString item = ParamOf(lines, QStringLiteral("I") + QString::number(i));
            if (!item.isEmpty()) list->setItemText(i, item);
        }
    }
}

QString LoadFormText(const char* formEntry, const char* key, const char* builtIn) {
    if (TWPLocalizationInterface* loc = WPLocalizationInterface()) {
        QString text;
        int charset = 0;
        // WPManageHeaderFooter with msgReadonly is looked up as
        // VRBDlg/WPManageHeaderFooter/msgReadonly.
        if (loc->LoadString(QStringLiteral("VRBDlg/") + QLatin1String(formEntry) + u'/' +
                                QLatin1String(key),
                            text, charset) &&
            !text.isEmpty())
            return text;
    }
    return QString::fromLatin1(builtIn);
}

} // namespace verbora
