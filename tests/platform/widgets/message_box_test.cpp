/*
 * Checks that an installed presenter receives plain messages, errors and yes/no questions, and
 * that the route falls back to the dialog presenter once the scope ends.
 */
#include "platform/widgets/message_box.h"

#include "recording_message_presenter.h"

#include <gtest/gtest.h>

namespace kesto::platform {
namespace {

TEST(MessageBoxTest, InstalledPresenterTakesEveryMessageUntilRemoved) {
    // Declared outside the inner block so that it outlives its installation and its lists can
    // still be read after the scope has uninstalled it.
    test::TRecordingMessagePresenter rec;
    {
        test::ScopedMessagePresenter scope(&rec);
        EXPECT_EQ(&MessagePresenter(), &rec);
        ShowPlainMessage(QStringLiteral("plain"));
        ShowErrorMessage(QStringLiteral("error"));
        rec.YesNoAnswer = true;
        EXPECT_TRUE(AskYesNo(QString(), QStringLiteral("sure?")));
        rec.YesNoAnswer = false;
        EXPECT_FALSE(AskYesNo(QString(), QStringLiteral("again?")));
    }
    EXPECT_EQ(rec.Plain, QStringList{QStringLiteral("plain")});
    EXPECT_EQ(rec.Errors, QStringList{QStringLiteral("error")});
    EXPECT_EQ(rec.Questions, QStringList({QStringLiteral("sure?"), QStringLiteral("again?")}));
    // Without an installed presenter the route ends in the dialogs.
    EXPECT_NE(dynamic_cast<TDialogMessagePresenter*>(&MessagePresenter()), nullptr);
}

} // namespace
} // namespace kesto::platform
